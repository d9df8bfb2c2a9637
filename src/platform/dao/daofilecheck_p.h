#pragma once
// Looks at an album file's content apart from the connection that writes it:
// the file alone, through a reader of its own that takes no lock and never
// writes, and the frames of its write-ahead log by their salts and checksums.
// A look at a large file takes a while: it runs on a thread of its own, and the
// connection keeps writing into its log meanwhile. Not for use outside
// src/platform/dao.
#include <QString>
#include <atomic>
#include <thread>

namespace dao_detail {

// The engine's quick check of the file as it is on the disk, without its log:
// in the log's mode the file holds the database as the connection's last fold
// left it. false when the file cannot be read as a database.
[[nodiscard]] bool FileAloneSound(const QString& path);

// Whether the log's header and its first `frames` frames are whole: each with
// the header's salts and the running checksum the engine wrote it with.
[[nodiscard]] bool LogFramesSound(const QString& logPath, quint32 frames, int pageSize);

class FileContentCheck
{
public:
    // Looks at the file (when checkFile) and at the log's first `frames`
    // frames (when frames > 0).
    FileContentCheck(const QString& file, bool checkFile, const QString& log, quint32 frames, int pageSize);
    ~FileContentCheck(); // waits for the look
    FileContentCheck(const FileContentCheck&) = delete;
    FileContentCheck& operator=(const FileContentCheck&) = delete;

    [[nodiscard]] bool Done() const { return m_done.load(std::memory_order_acquire); }
    // Waits for the look.
    void Wait();
    [[nodiscard]] bool FileSound() const { return m_fileSound; }
    [[nodiscard]] bool LogSound() const { return m_logSound; }

private:
    bool m_fileSound = true;
    bool m_logSound = true;
    std::atomic<bool> m_done{false};
    std::thread m_worker;
};

} // namespace dao_detail
