// Arbitrary bytes as a frame from the chat service: read strictly, and a frame that reads has
// fields of the kinds it promises. Nothing may crash, whatever the bytes.
#include "FuzzEnvironment.h"

#include "kit/chat/ChatKitFrame.h"

#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setUpFuzzEnvironment();
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto frame = kit::ChatKitFrame::read(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!frame)
        return 0;
    if (frame->count < 0)
        __builtin_trap();
    for (const kit::ChatMessage &m : frame->messages)
        if (m.id.isEmpty() || m.chatId != frame->chat)
            __builtin_trap();
    return 0;
}
