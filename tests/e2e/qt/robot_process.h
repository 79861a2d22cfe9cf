// Starting a robot run of the program: a process of its own, with its own home folder, as the
// current user or as nobody.
#pragma once

#include <QProcess>
#include <QStringList>

#include <filesystem>
#include <memory>

constexpr int Nobody = 65534; // user and group

// How a robot run ended, and what it wrote.
struct TRobotEnd
{
    bool Finished = false; // within the minute it is given; killed otherwise
    bool Crashed = false;
    int ExitCode = -1;
    QByteArray Output, Errors;
};

std::unique_ptr<QProcess> StartRobot(const std::filesystem::path& Program,
                                     const std::filesystem::path& Home, const QStringList& Steps,
                                     bool Unprivileged);

TRobotEnd FinishRobot(QProcess& Process);
