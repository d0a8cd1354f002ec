// The detail table's sections for a task with 300 custom fields, conditional ones among them with
// nested choices: setUpSections plus the row count of every section, against one bare pass over
// the same fields (reading each field's type into its section kind). Goal: at most 3x.
#include "RatioReporter.h"

#include "detail/DetailModel.h"
#include "model/TasksAssignedToDate.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"

#include "kit/core/Clock.h"

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace drovel;

namespace {
// Builds one large task in memory and times the detail model's section building on it beside a
// plain loop over the task's field list. main stores the task in Singleton, points the shared
// model at its own DetailModel and runs setUpSections once before the timing starts, so both
// benchmarks work on the list that call leaves behind. The reporter then sets the two times
// against each other, finding them by function name.
CustomFieldsPtr makeField(const QString &type, int n, const QString &data = QString())
{
    auto f = CustomFields::initWithJSON(QJsonObject{{"label", QStringLiteral("f%1").arg(n)}});
    f->dataType = type;
    f->data = data;
    f->appSide = QStringLiteral("1");
    return f;
}

// 300 fields in all: plain fields of every kind, and 20 conditional drop-downs whose chosen option
// shows a text field and a conditional checkbox, itself showing a number field.
TaskPtr bigTask()
{
    static const QStringList plain = {"Text", "Number", "Email", "Telephone", "URL", "Date", "Date-Time",
                                      "Dropdown", "Checkbox", "Checklist", "Barcode", "Image", "Document", "Audio"};
    auto task = std::make_shared<TasksAssignedToDate>(QJsonObject{{"job_id", 1}});
    task->jobStatus = 4;
    task->userId = 7;
    QList<CustomFieldsPtr> fields;
    int n = 0;
    for (int c = 0; c < 20; ++c) {
        // A group takes six numbers: the drop-down, the checkbox and four leaf fields. Twenty
        // groups use up 0 to 119, but just the drop-down joins the top-level list; the other five
        // hang below it.
        auto drop = makeField(QStringLiteral("Conditional-Dropdown"), n++, QStringLiteral("B"));
        drop->dropdown = {QStringLiteral("A"), QStringLiteral("B")};
        auto box = makeField(QStringLiteral("Conditional-Checkbox"), n++, QStringLiteral("1"));
        box->chliditems = {QStringLiteral("true"), QStringLiteral("false")};
        box->itemsData = QList<QList<CustomFieldsPtr>>{{makeField(QStringLiteral("Number"), n++)},
                                                        {makeField(QStringLiteral("Text"), n++)}};
        // Options and field lists pair up by position: B is second in dropdown, so its fields are
        // the second inner list, the text field and the checkbox.
        drop->itemsData = QList<QList<CustomFieldsPtr>>{{makeField(QStringLiteral("Date"), n++)},
                                                         {makeField(QStringLiteral("Text"), n++), box}};
        fields << drop;
    }
    // n carries on from 120, so this adds 180 plain fields and the top-level list holds 200
    // entries, not 300. The first one added is plain[120 % 14], that is plain[8], a Checkbox.
    for (; n < 300; ++n)
        fields << makeField(plain[n % plain.size()], n);
    task->customFieldArray = fields;
    return task;
}

// Borrowed from main's stack, not owned. It is null until main sets it, which must happen before
// the benchmarks run.
DetailModel *model = nullptr;

void SetUpSectionsAndRows(benchmark::State &state)
{
    for (auto _ : state) {
        model->setUpSections();
        int rows = 0;
        for (int s = 0; s < model->sections.size(); ++s)
            rows += model->numberOfRows(s);
        benchmark::DoNotOptimize(rows);
    }
    state.counters["sections"] = double(model->sections.size());
}

void BarePass(benchmark::State &state)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    for (auto _ : state) {
        QList<DETAIL_SECTION> kinds;
        // Room is reserved up front so that regrowing the list does not inflate the baseline. A
        // type that maps to no section kind is skipped below.
        kinds.reserve(task->customFieldArray->size());
        for (const CustomFieldsPtr &f : *task->customFieldArray)
            if (const auto kind = DetailModel::sectionForDataType(f->dataType))
                kinds << *kind;
        benchmark::DoNotOptimize(kinds.data());
    }
}

BENCHMARK(SetUpSectionsAndRows);
BENCHMARK(BarePass);
} // namespace

int main(int argc, char **argv)
{
    // Declared first so that it is destroyed last: the folder is removed after the model and the
    // application are gone.
    QTemporaryDir home;
    qputenv("DROVEL_HOME", home.path().toUtf8());
    qputenv("DROVEL_SECRETS", "file");
    // Qt reads its logging rules as the application starts, so this has to come before
    // QCoreApplication.
    qputenv("QT_LOGGING_RULES", "drovel.*.debug=false");
    QCoreApplication app(argc, argv);
    kit::Clock::useManual();
    auto agent = std::make_shared<FleetInfoDetails>(QJsonObject{});
    agent->userId = 7;
    Singleton::shared().fleetDetails = agent;
    Singleton::shared().selectedTaskDetails = bigTask();
    DetailModel detail;
    model = &detail;
    detail.setUpSections();
    std::printf("fields after the rewrite: %lld\n", qint64(Singleton::shared().selectedTaskDetails->customFieldArray->size()));
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter([](const RatioReporter &r) {
        r.printRatio("setUpSections + numberOfRows / bare pass", "SetUpSectionsAndRows", "BarePass");
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
