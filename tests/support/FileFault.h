#pragma once
// A simulated failing disk for one scope. The hook is removed however the scope ends (a failed
// ASSERT returns early), so that no later test writes through it.
#include <utility>

#include "core/TextFile.h"

namespace tess::testing {

class ScopedFileFault {
  public:
    ScopedFileFault() = default;
    explicit ScopedFileFault(FileFaultHook hook) { set(std::move(hook)); }
    ~ScopedFileFault() { clear(); }
    ScopedFileFault(const ScopedFileFault&) = delete;
    ScopedFileFault& operator=(const ScopedFileFault&) = delete;

    void set(FileFaultHook hook) { SetFileFaultHook(std::move(hook)); }
    void clear() { SetFileFaultHook(nullptr); }
};

}  // namespace tess::testing
