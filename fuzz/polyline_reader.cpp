// Arbitrary bytes as an encoded route: the value reader over the raw bytes, and both whole-text
// forms at both precisions. Nothing may read past the end, crash or hang, whatever the bytes.
#include "FuzzEnvironment.h"

#include "model/TaskDataModel.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

using drovel::TaskDataModel;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A copy of exactly the input, so AddressSanitizer sees any read past its end.
    const auto count = qsizetype(size);
    const std::vector<char> bytes(data, data + size);
    qsizetype position = 0;
    while (position < count) {
        const qsizetype before = position;
        const auto value = TaskDataModel::decodeCoordinateValue(bytes.data(), count, position, 1e5);
        if (!std::holds_alternative<double>(value))
            break;
        if (position <= before || position > count)
            __builtin_trap(); // every value read moves on and stays inside the bytes
    }

    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), count);
    for (const double precision : {1e5, 1e6}) {
        const auto path = TaskDataModel::decodePolylinePath(text, precision);
        const auto locations = TaskDataModel::decodePolylineLocations(text, precision);
        if (path.has_value() != locations.has_value() || (path && path->size() != locations->size()))
            __builtin_trap(); // the two forms read the same points
    }
    return 0;
}
