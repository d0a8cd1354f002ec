// A day of the agent's wallet as "fleet/agentWallet" sends it: 2,000 transactions and three balances,
// read into the wallet's records, the rows the screen lists, beside a bare JSON parse of the same
// bytes (goal: at most 2.5x).
#include "RatioReporter.h"

#include "model/AgentWalletModel.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <benchmark/benchmark.h>

namespace {

constexpr int transactions = 2000;

const QByteArray &walletReply()
{
    // Built once on the first call and kept. Both benchmarks fetch it before their loops, so
    // making the reply is not in the measured time.
    static const QByteArray bytes = [] {
        QJsonArray history;
        // The rows vary by index so that the reader meets text and number amounts and empty
        // strings: row 3 has the amount "3.25" as text, row 4 has 16.5 as a number. Because of i /
        // 2, rows 2 and 3 share the reference ORD-7001.
        for (int i = 0; i < transactions; ++i)
            history.append(QJsonObject{{"id", 510000 + i},
                                       {"reference_id", i % 5 == 0 ? QString() : QStringLiteral("ORD-%1").arg(7000 + i / 2)},
                                       {"transaction_type", 1 + i % 2},
                                       {"amount", i % 3 == 0 ? QJsonValue(QStringLiteral("%1.25").arg(i)) : QJsonValue(12.5 + i)},
                                       {"description", i % 4 == 0 ? QString() : QStringLiteral("Delivery fee for task %1").arg(i)},
                                       {"remarks", i % 7 == 0 ? QStringLiteral("Weekly settlement") : QString()},
                                       {"creation_datetime", "2026-12-16T09:30:00.000Z"},
                                       {"wallet_type", 1}});
        // The three balances come as a fraction, as text and as a whole number, so the reader
        // meets different JSON types here too.
        const QJsonArray balances{QJsonObject{{"wallet_type", 1}, {"wallet_balance", 2510.75}, {"wallet_name", "WALLET"}},
                                  QJsonObject{{"wallet_type", 2}, {"wallet_balance", "120.5"}, {"wallet_name", "CREDITS"}},
                                  QJsonObject{{"wallet_type", 4}, {"wallet_balance", 64}, {"wallet_name", "HOURLY EARNINGS"}}};
        const QJsonObject data{{"total_count", transactions}, {"wallet_balance", balances}, {"transaction_history", history}};
        return QJsonDocument(QJsonObject{{"status", 200}, {"message", "ok"}, {"data", data}}).toJson(QJsonDocument::Compact);
    }();
    return bytes;
}

void BareParse(benchmark::State &state)
{
    const QByteArray &bytes = walletReply();
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void WalletReplyIntoRows(benchmark::State &state)
{
    const QByteArray &bytes = walletReply();
    for (auto _ : state) {
        // The same parse as in BareParse is part of this loop, so the ratio starts from about 1
        // and the goal of 2.5 leaves about one and a half parses for the records and rows.
        const QJsonObject data = QJsonDocument::fromJson(bytes).object().value(QStringLiteral("data")).toObject();
        const auto wallet = drovel::AgentWalletModel::initWithJSON(data);
        benchmark::DoNotOptimize(wallet->transactionModel.size());
    }
    // Bytes are counted over all iterations, which lets the library print a throughput next to the
    // time.
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    state.counters["rows"] = transactions;
}

BENCHMARK(BareParse)->Unit(benchmark::kMillisecond);
BENCHMARK(WalletReplyIntoRows)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter([](const RatioReporter &r) {
        // The two names must match the registered function names, since the results are looked up
        // by them.
        r.printRatio("wallet reply into rows / bare parse (goal: at most 2.5x)", "WalletReplyIntoRows", "BareParse");
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
