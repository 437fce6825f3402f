#pragma once

#include <QString>

/// IPv4 look-ups through the system resolver. Each returns empty text when nothing is found.

/// The last IPv4 address of this workstation's host name.
QString LocalIP();
/// The host name registered for a dotted IPv4 address.
QString IPAddrToName(const QString &IPAddr);
/// The last IPv4 address of the host.
QString GetIPFromHost(const QString &HostName);
