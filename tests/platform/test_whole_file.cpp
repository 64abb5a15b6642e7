#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>

#include <sys/resource.h>

#include "platform/whole_file.h"

namespace {

QByteArray contentsOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writePlain(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray oldContent() {
    QByteArray bytes;
    for (int i = 0; i < 60000; ++i) bytes += char('a' + i % 26);
    return bytes;
}

// While it lives, the system refuses to let this process make any file
// longer than `bytes` (EFBIG, "File too large"): a real write failure of the
// kernel, met wherever Qt writes, as a full disk is.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool set() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_set = false;
};

// The disk refuses the new content, in the buffered bytes that commit()
// would flush (the whole content fits the buffer) or in a write of its own
// (it does not): the old file stays byte for byte, no temporary file is left
// beside it, and the system's reason is kept.
TEST(WholeFileWriter, AWriteTheDiskRefusesLeavesTheOldFile) {
    struct Case {
        const char* name;
        int size;
    };
    const Case cases[] = {{"in the last buffered bytes", 8000}, {"in a write", 200000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("saved.ini");
        writePlain(path, oldContent());
        QString reason;
        bool written = true;
        {
            const FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.set());
            written = platform::writeWholeFile(path, QByteArray(c.size, 'x'), &reason);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(reason, QStringLiteral("File too large"));
        EXPECT_EQ(contentsOf(path), oldContent());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"saved.ini"});
    }
}

// A file that cannot be made where it is asked for names the system's reason;
// a file that can replaces the old one with exactly the new bytes.
TEST(WholeFileWriter, ReasonsOfAFileThatCannotBeMadeAndAWholeReplacement) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writePlain(dir.filePath("plain"), "x");
    struct Case {
        QString path;
        QString reason;
    };
    const Case cases[] = {
        {dir.filePath("missing/x.ini"), QStringLiteral("No such file or directory")},
        {dir.filePath("plain/x.ini"), QStringLiteral("Not a directory")},
        {QString(), QStringLiteral("no file name")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        platform::WholeFileWriter file(c.path);
        EXPECT_FALSE(file.open());
        EXPECT_FALSE(file.write("abc", 3));
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(file.reason(), c.reason);
        EXPECT_EQ(file.failureText(),
                  QDir::toNativeSeparators(c.path) + QStringLiteral(": ") + c.reason);
    }

    const QString path = dir.filePath("saved.ini");
    writePlain(path, oldContent());
    QString reason;
    EXPECT_TRUE(platform::writeWholeFile(path, "new\r\n", &reason)) << reason.toStdString();
    EXPECT_EQ(contentsOf(path), QByteArray("new\r\n"));
}

// The tests' stand-in for a full disk fails the flush of the last bytes as
// the disk would; a cancel keeps the old file with the caller's reason.
TEST(WholeFileWriter, TheFlushFaultAndACancelKeepTheOldFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("saved.adf");
    writePlain(path, oldContent());
    {
        const platform::WholeFileFlushFault fault;
        platform::WholeFileWriter file(path);
        EXPECT_TRUE(file.open());
        EXPECT_TRUE(file.write(QByteArray(100, 'y')));
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(file.reason(), QStringLiteral("No space left on device"));
    }
    EXPECT_EQ(contentsOf(path), oldContent());

    platform::WholeFileWriter file(path);
    EXPECT_TRUE(file.open());
    EXPECT_TRUE(file.write(QByteArray(100, 'y')));
    file.cancel(QStringLiteral("the source could not be read"));
    EXPECT_FALSE(file.write("z", 1));
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.reason(), QStringLiteral("the source could not be read"));
    EXPECT_EQ(contentsOf(path), oldContent());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"saved.adf"});
}

}  // namespace
