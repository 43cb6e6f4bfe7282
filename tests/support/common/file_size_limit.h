// A disk that fills, for tests: limits the size of every file this process
// writes for as long as it lives. SIGXFSZ is ignored meanwhile, so that a
// write past the limit fails (EFBIG) as on a full disk instead of killing
// the test.
#pragma once

#include <csignal>
#include <sys/resource.h>

namespace testsupport {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace testsupport
