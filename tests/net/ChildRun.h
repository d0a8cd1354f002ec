#pragma once
// A test suite of this executable run in a process of its own: for what the rest of the process would
// spoil (its peak memory) or keep (an allocator setting that holds for the rest of the process). The
// child's tests skip unless the variable named is set.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <cstdio>
#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace drovel::test {

// Runs the suite's tests in a process of their own with `variable` set; what they printed, both
// channels.
inline QString runChild(const QString &suite, const char *variable, int &exitCode, int limitMs = 120000)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(variable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=%1.*").arg(suite)});
    if (!child.waitForFinished(limitMs)) {
        child.kill();
        child.waitForFinished();
        return QStringLiteral("the child did not finish");
    }
    exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    return QString::fromLocal8Bit(child.readAll());
}

// The process's resident memory now, in KiB.
inline long residentKiB()
{
    long pages = 0;
    long resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// The process's resident memory less what its allocator keeps free for reuse, in every arena, in
// KiB: what the process itself holds, however the allocator keeps what it had back. Pages the
// allocator gave back while keeping their blocks free count against it, so take a baseline before
// a trim.
inline long residentHeldKiB()
{
#ifdef __GLIBC__
    return residentKiB() - long(::mallinfo2().fordblks / 1024);
#else
    return residentKiB();
#endif
}

// The most the process has had resident since it started or since resetPeakResident(), in KiB; 0
// when it cannot be read.
inline long peakResidentKiB()
{
    long peak = 0;
    if (FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmHWM: %ld kB", &peak) == 1)
                break;
        std::fclose(status);
    }
    return peak;
}

// Brings the peak down to what is resident now (Linux 4.0 on); false when the system refused.
inline bool resetPeakResident()
{
    FILE *refs = std::fopen("/proc/self/clear_refs", "w");
    if (!refs)
        return false;
    const bool written = std::fputs("5", refs) >= 0;
    return std::fclose(refs) == 0 && written;
}

} // namespace drovel::test
