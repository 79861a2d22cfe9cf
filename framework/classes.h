// The component model: objects, components that own components, events.
#pragma once

#include "system.h"

#include <functional>
#include <vector>

class TObject
{
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// A component is destroyed by its owner, after everything it owns.
class TComponent : public TObject
{
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }
    const std::vector<TComponent*>& Components() const { return FComponents; }
    String Name;

protected:
    // Destroys what the component owns, last first.
    void DestroyComponents();
    // Gives up what the component owns without destroying it.
    void ReleaseComponents();

private:
    TComponent* FOwner;
    std::vector<TComponent*> FComponents;
};
