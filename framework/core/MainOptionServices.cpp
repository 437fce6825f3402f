#include "framework/core/MainOptionServices.h"

namespace {
TMainOptionHost *installedHost = nullptr;
} // namespace

TMainOptionHost::~TMainOptionHost() = default;

TMainOptionHost &MainOptionHost()
{
    static TMainOptionHost nothing;
    return installedHost ? *installedHost : nothing;
}

void SetMainOptionHost(TMainOptionHost *host)
{
    installedHost = host;
}
