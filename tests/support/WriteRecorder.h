#pragma once
// Records every write, flush and change of length the engine makes to table files while it
// lives (through DbfTable's write observer), with the written bytes kept, for tests of the write
// order and of what a power cut could leave.
#include <cstdint>
#include <string>
#include <vector>

#include "data/DbfTable.h"

namespace quillory::testing {

struct WriteOp {
  char kind;             // 'W' write, 'S' flush, 'T' change of length
  std::uint64_t offset;  // of a write; the new length of a 'T'
  std::string data;      // of a write
};

struct WriteRecorder : WriteObserver {
  std::vector<WriteOp> ops;
  WriteRecorder() { SetWriteObserver(this); }
  ~WriteRecorder() override { SetWriteObserver(nullptr); }
  void Wrote(const std::string&, std::uint64_t offset, const char* data,
             std::size_t size) override {
    ops.push_back({'W', offset, std::string(data, size)});
  }
  void Synced(const std::string&) override { ops.push_back({'S', 0, {}}); }
  void Truncated(const std::string&, std::uint64_t size) override {
    ops.push_back({'T', size, {}});
  }
  // The ops as text: "W offset size", "S", "T length".
  std::vector<std::string> Steps() const {
    std::vector<std::string> steps;
    for (const WriteOp& op : ops) {
      steps.push_back(op.kind == 'S'   ? "S"
                      : op.kind == 'T' ? "T " + std::to_string(op.offset)
                                       : "W " + std::to_string(op.offset) + " " +
                                             std::to_string(op.data.size()));
    }
    return steps;
  }
};

}  // namespace quillory::testing
