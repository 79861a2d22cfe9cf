// Starting a robot run of the program: a process of its own, with its own home folder, as the
// current user or as nobody.
#pragma once

#include <QProcess>
#include <QStringList>

#include <filesystem>
#include <memory>

constexpr int Nobody = 65534; // user and group

std::unique_ptr<QProcess> StartRobot(const std::filesystem::path& Program,
                                     const std::filesystem::path& Home, const QStringList& Steps,
                                     bool Unprivileged);
