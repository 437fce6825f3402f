// The libFuzzer entry point of one target (FUZZ_TARGET names it): a Qt application for the
// readers that lay out text, quiet, then the target's body for each input.

#include "fuzz/FuzzSupport.h"

#include <QGuiApplication>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    fuzz::SilenceQtMessages();
    fuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    return fuzz::FUZZ_TARGET::fuzzOne(Data, Size);
}
