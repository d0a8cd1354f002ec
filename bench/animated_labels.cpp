// One frame of each animated label beside QPainter::drawText of the same text on the same surface:
// the morphing label's frame (the states of eight characters mid-morph, and their drawing) and the
// marquee's frame (the text and its copy at the presented place, under the edge fade). The goals: each
// frame well inside 16 ms, and within 3x of drawText.
//
// Run with --benchmark_repetitions=7: the ratios are taken from the medians.
#include "RatioReporter.h"

#include "widgets/MarqueeLabel.h"
#include "widgets/VzMorphingLabel.h"

#include "kit/core/Clock.h"
#include "kit/ui/Fonts.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {
const QString morphFrom = QStringLiteral("01:29:58");
const QString morphTo = QStringLiteral("01:30:07");
const QString marqueeText = QStringLiteral("Pickup: 14 Harbour Road, Unit 3 - call on arrival");

struct Morphing : drovel::VzMorphingLabel {
    using VzMorphingLabel::drawTextInRect;
};
struct Marquee : drovel::MarqueeLabel {
    using MarqueeLabel::MarqueeLabel;
    using MarqueeLabel::drawLayer;
};

QFont labelFont()
{
    return kit::Fonts::font(QStringLiteral("Montserrat-SemiBold"), 28);
}

void DrawTextMorph(benchmark::State &state)
{
    QImage surface(180, 40, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        surface.fill(Qt::transparent);
        QPainter p(&surface);
        p.setFont(labelFont());
        p.setPen(Qt::black);
        p.drawText(QRectF(surface.rect()), Qt::AlignCenter, morphTo);
    }
}
BENCHMARK(DrawTextMorph);

void MorphFrame(benchmark::State &state)
{
    Morphing label;
    label.resize(180, 40);
    label.setFont(labelFont());
    label.setAlignment(Qt::AlignCenter);
    label.morphingEnabled = false;
    label.setText(morphFrom);
    label.morphingEnabled = true;
    label.setText(morphTo);
    kit::Clock::advance(0.15); // about nine frames in: every kind of state is on screen
    QImage surface(180, 40, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        surface.fill(Qt::transparent);
        QPainter p(&surface);
        benchmark::DoNotOptimize(label.drawTextInRect(p));
    }
    state.counters["states"] = double(label.allCharacterLimbos().size());
}
BENCHMARK(MorphFrame);

void DrawTextMarquee(benchmark::State &state)
{
    QImage surface(220, 24, QImage::Format_ARGB32_Premultiplied);
    const QFont font = kit::Fonts::font(QStringLiteral("Montserrat-SemiBold"), 16);
    for (auto _ : state) {
        surface.fill(Qt::transparent);
        QPainter p(&surface);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPointF(-60, 18), marqueeText);
    }
}
BENCHMARK(DrawTextMarquee);

void MarqueeFrame(benchmark::State &state)
{
    QWidget window;
    window.resize(260, 60);
    auto *label = new Marquee(QRect(20, 18, 220, 24), drovel::SpeedLimit::rate(40), 24, &window);
    label->setFont(kit::Fonts::font(QStringLiteral("Montserrat-SemiBold"), 16));
    label->setText(marqueeText);
    window.show();
    kit::Clock::advance(3.0); // mid-scroll, both edges fading
    QImage surface(220, 24, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        surface.fill(Qt::transparent);
        QPainter p(&surface);
        label->drawLayer(p);
    }
    state.counters["away"] = label->awayFromHome() ? 1 : 0;
}
BENCHMARK(MarqueeFrame);
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kit::Clock::useManual();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(
        [](const RatioReporter &r) {
            r.printRatio("morph frame / drawText", "MorphFrame", "DrawTextMorph");
            r.printRatio("marquee frame / drawText", "MarqueeFrame", "DrawTextMarquee");
        },
        RatioReporter::Time::cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
