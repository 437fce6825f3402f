#pragma once

// The workstation's names: computer name and the domain it belongs to.

#include <QString>
#include <functional>

/// 0: the computer name; 1: the host's domain (the NIS domain, else the DNS search domain of
/// the resolver configuration); empty for any other index or when there is none.
QString GetNetParam(int Index);
/// The host's domain, as GetNetParam(1).
QString GetDomainName();

/// Replaces the domain look-up (tests; an empty function restores the host's).
void SetDomainNameProvider(std::function<QString()> provider);
