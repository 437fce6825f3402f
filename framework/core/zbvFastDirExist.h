#pragma once

#include <QString>
#include <functional>

/// The directory and host checks behind the library utilities' BetterDirectoryExists and
/// DoesHostExist (InstallHandlers puts them there at start-up); the option folder checks use
/// them for network paths.
namespace zbvFastDirExist {

/// The folder part of `path` (a path with a file extension loses its file name; otherwise a
/// trailing separator is added) exists as a directory, following links. False for empty text.
bool BetterDirectoryExists(const QString &path);

/// How DoesHostExist asks: the name resolution to an IPv4 address (empty when none), the echo
/// request with its time-out in milliseconds, the time-out and the number of attempts.
/// Tests replace the two functions; the program keeps the defaults.
struct HostCheck
{
    std::function<QString(const QString &host)> Resolve;
    std::function<bool(const QString &ipv4, int timeoutMs)> Echo;
    int TimeoutMs = 500;
    int Attempts = 3;
};
/// The check in use (system resolver and EchoRequest until changed).
HostCheck &HostChecker();
/// Puts back the system resolver, EchoRequest, 500 ms and three attempts.
void ResetHostChecker();

/// Resolves `host` to an IPv4 address (false when that fails), then sends up to Attempts echo
/// requests; true on the first answer. Never raises.
bool DoesHostExist(const QString &host);

/// One echo request to a dotted IPv4 address: an ICMP echo where the system lets an ordinary
/// user send one, else a TCP connection attempt, where an accepted or refused connection both
/// prove that the host answered. False after `timeoutMs` without an answer.
bool EchoRequest(const QString &ipv4, int timeoutMs);

/// Whether a file can be made in the folder: it exists as a directory and a probe file can be
/// created and removed there.
bool DirectoryIsWritable(const QString &path);

/// Installs BetterDirectoryExists and DoesHostExist as the library utilities' handlers.
void InstallHandlers();

} // namespace zbvFastDirExist
