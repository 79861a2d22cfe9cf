// A session manager for the tests (the X session management protocol, through libSM and libICE),
// as a desktop's runs it: it listens where SESSION_MANAGER tells its clients to connect, and
// takes orders on standard input, one a line:
//   save [local|global|both] [shutdown|checkpoint]
//          asks every client to save its state (SaveYourself, any interaction): its own state
//          (local), the data it holds for the user (global) or both, for a logout (shutdown)
//          or a checkpoint that the session goes on after; "save" alone: both, for a logout;
//   die    tells every client to end, as the session ends.
// On standard output, one line each: first "SESSION_MANAGER=<where>"; then "registered",
// "property <name> <value>..." for each property a client sets (a CARD8 as its number, the
// others as their texts), "interact" when a client asks to talk to the user (it is let),
// "saved <1|0>", "closed" when a client closes its connection and "gone" when it vanishes.
// It ends when its standard input closes.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<SmsConn> Clients;
std::vector<IceConn> Connections;

void Say(const std::string& Line)
{
    std::fputs((Line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

Status RegisterClient(SmsConn Client, SmPointer, char* PreviousId)
{
    std::free(PreviousId);
    char* Id = SmsGenerateClientID(Client);
    SmsRegisterClientReply(Client, Id);
    std::free(Id);
    Clients.push_back(Client);
    Say("registered");
    return 1;
}

void InteractRequest(SmsConn Client, SmPointer, int)
{
    Say("interact");
    SmsInteract(Client);
}

void InteractDone(SmsConn, SmPointer, Bool) {}

void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

void SaveYourselfPhase2Request(SmsConn Client, SmPointer)
{
    SmsSaveYourselfPhase2(Client);
}

void SaveYourselfDone(SmsConn, SmPointer, Bool Success)
{
    Say("saved " + std::to_string(Success ? 1 : 0));
}

void CloseConnection(SmsConn Client, SmPointer, int Count, char** Reasons)
{
    SmFreeReasons(Count, Reasons);
    Clients.erase(std::remove(Clients.begin(), Clients.end(), Client), Clients.end());
    IceConn Connection = SmsGetIceConnection(Client);
    SmsCleanUp(Client);
    Connections.erase(std::remove(Connections.begin(), Connections.end(), Connection),
                      Connections.end());
    IceSetShutdownNegotiation(Connection, False);
    IceCloseConnection(Connection);
    Say("closed");
}

void SetProperties(SmsConn, SmPointer, int Count, SmProp** Properties)
{
    for (int i = 0; i < Count; ++i) {
        const SmProp& Property = *Properties[i];
        std::string Line = std::string("property ") + Property.name;
        for (int v = 0; v < Property.num_vals; ++v) {
            const SmPropValue& Value = Property.vals[v];
            // A CARD8 is its first byte, however long the value sent (Qt sends an int's).
            if (std::strcmp(Property.type, SmCARD8) == 0 && Value.length >= 1)
                Line += " " + std::to_string(*static_cast<unsigned char*>(Value.value));
            else
                Line += " " + std::string(static_cast<char*>(Value.value), size_t(Value.length));
        }
        Say(Line);
        SmFreeProperty(Properties[i]);
    }
    std::free(Properties);
}

void DeleteProperties(SmsConn, SmPointer, int Count, char** Names)
{
    for (int i = 0; i < Count; ++i)
        std::free(Names[i]);
    std::free(Names);
}

void GetProperties(SmsConn Client, SmPointer)
{
    SmsReturnProperties(Client, 0, nullptr);
}

Status NewClient(SmsConn, SmPointer, unsigned long* Mask, SmsCallbacks* Callbacks, char**)
{
    *Mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    Callbacks->register_client.callback = RegisterClient;
    Callbacks->interact_request.callback = InteractRequest;
    Callbacks->interact_done.callback = InteractDone;
    Callbacks->save_yourself_request.callback = SaveYourselfRequest;
    Callbacks->save_yourself_phase2_request.callback = SaveYourselfPhase2Request;
    Callbacks->save_yourself_done.callback = SaveYourselfDone;
    Callbacks->close_connection.callback = CloseConnection;
    Callbacks->set_properties.callback = SetProperties;
    Callbacks->delete_properties.callback = DeleteProperties;
    Callbacks->get_properties.callback = GetProperties;
    return 1;
}

// A client that vanishes is reported, not the end of the manager.
void KeepGoing(IceConn) {}

// Every client of this machine's is let in: the tests' own manager, for the tests' own program.
Bool LetIn(char*)
{
    return True;
}

} // namespace

int main()
{
    IceSetIOErrorHandler(KeepGoing);
    char Error[256] = "";
    if (!SmsInitialize("SetupTests", "1.0", NewClient, nullptr, LetIn, sizeof Error, Error)) {
        std::fprintf(stderr, "session_manager: %s\n", Error);
        return 1;
    }
    int Count = 0;
    IceListenObj* Listening = nullptr;
    if (!IceListenForConnections(&Count, &Listening, sizeof Error, Error)) {
        std::fprintf(stderr, "session_manager: %s\n", Error);
        return 1;
    }
    // Only this machine's own sockets are told of and taken from: no other host gets in.
    std::vector<IceListenObj> Local;
    for (int i = 0; i < Count; ++i) {
        char* Id = IceGetListenConnectionString(Listening[i]);
        if (std::strncmp(Id, "local/", 6) == 0 || std::strncmp(Id, "unix/", 5) == 0) {
            IceSetHostBasedAuthProc(Listening[i], LetIn);
            Local.push_back(Listening[i]);
        }
        std::free(Id);
    }
    char* Where = IceComposeNetworkIdList(int(Local.size()), Local.data());
    Say(std::string("SESSION_MANAGER=") + Where);
    std::free(Where);

    std::string Input;
    for (;;) {
        std::vector<pollfd> Watched = {{STDIN_FILENO, POLLIN, 0}};
        for (IceListenObj Listener : Local)
            Watched.push_back({IceGetListenConnectionNumber(Listener), POLLIN, 0});
        for (IceConn Connection : Connections)
            Watched.push_back({IceConnectionNumber(Connection), POLLIN, 0});
        if (poll(Watched.data(), Watched.size(), -1) < 0)
            continue;
        if (Watched[0].revents) {
            char Buffer[256];
            ssize_t Got = read(STDIN_FILENO, Buffer, sizeof Buffer);
            if (Got <= 0)
                return 0;
            Input.append(Buffer, size_t(Got));
            for (size_t End; (End = Input.find('\n')) != std::string::npos;) {
                std::string Order = Input.substr(0, End);
                Input.erase(0, End + 1);
                for (SmsConn Client : std::vector<SmsConn>(Clients)) {
                    if (Order.rfind("save", 0) == 0) {
                        int Kind = Order.find("local") != std::string::npos    ? SmSaveLocal
                                   : Order.find("global") != std::string::npos ? SmSaveGlobal
                                                                               : SmSaveBoth;
                        Bool Shutdown = Order.find("checkpoint") == std::string::npos;
                        SmsSaveYourself(Client, Kind, Shutdown, SmInteractStyleAny, False);
                    } else if (Order == "die") {
                        SmsDie(Client);
                    }
                }
            }
        }
        for (size_t i = 0; i < Local.size(); ++i) {
            if (!Watched[1 + i].revents)
                continue;
            IceAcceptStatus Accepted;
            if (IceConn Connection = IceAcceptConnection(Local[i], &Accepted))
                Connections.push_back(Connection);
        }
        std::vector<IceConn> Ready;
        for (size_t i = 0; i < Connections.size(); ++i)
            if (Watched[1 + Local.size() + i].revents)
                Ready.push_back(Connections[i]);
        for (IceConn Connection : Ready) {
            if (std::find(Connections.begin(), Connections.end(), Connection) == Connections.end())
                continue; // closed meanwhile
            if (IceProcessMessages(Connection, nullptr, nullptr) == IceProcessMessagesIOError) {
                Connections.erase(std::remove(Connections.begin(), Connections.end(), Connection),
                                  Connections.end());
                for (SmsConn Client : std::vector<SmsConn>(Clients))
                    if (SmsGetIceConnection(Client) == Connection) {
                        Clients.erase(std::find(Clients.begin(), Clients.end(), Client));
                        SmsCleanUp(Client);
                    }
                IceSetShutdownNegotiation(Connection, False);
                IceCloseConnection(Connection);
                Say("gone");
            }
        }
    }
}
