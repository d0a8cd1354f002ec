/*
 * Blends two variants by their stored type: numbers, points and colour channels linearly, lists by
 * calling itself on each pair. Pairs it cannot blend hold the first value until t reaches 1, then
 * jump to the second.
 */
#include "kit/ui/LayerAnimation.h"

#include <QColor>
#include <QPointF>
#include <QVariantList>

namespace kit {
namespace {
double mix(double a, double b, double t)
{
    return a + (b - a) * t;
}
} // namespace

QVariant LayerAnimation::interpolate(const QVariant &from, const QVariant &to, double t)
{
    const int type = from.typeId();
    // Types must match exactly: an int and a double step at the end, though both are numbers.
    if (type != to.typeId())
        return t < 1 ? from : to;
    switch (type) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
        // The result is a double even for two ints: 0 and 5 at 0.5 give 2.5.
        return mix(from.toDouble(), to.toDouble(), t);
    case QMetaType::QPointF:
    case QMetaType::QPoint: {
        const QPointF a = from.toPointF(), b = to.toPointF();
        return QPointF(mix(a.x(), b.x(), t), mix(a.y(), b.y(), t));
    }
    case QMetaType::QColor: {
        const QColor a = from.value<QColor>(), b = to.value<QColor>();
        return QColor::fromRgbF(float(mix(a.redF(), b.redF(), t)), float(mix(a.greenF(), b.greenF(), t)),
                                float(mix(a.blueF(), b.blueF(), t)), float(mix(a.alphaF(), b.alphaF(), t)));
    }
    case QMetaType::QVariantList: {
        const QVariantList a = from.toList(), b = to.toList();
        if (a.size() != b.size())
            break;
        QVariantList out;
        out.reserve(a.size());
        for (qsizetype i = 0; i < a.size(); ++i)
            out.append(interpolate(a[i], b[i], t));
        return out;
    }
    default:
        break;
    }
    return t < 1 ? from : to;
}

} // namespace kit
