#pragma once
// How the report modes ask the C library's allocator to treat large blocks.
//
// A report runs in stages (reading, the checks, the repair, the chase, the
// normal forms), and each stage frees its state before the next builds
// its own. By default the allocator keeps what a stage frees, and after a
// large block is freed it raises the size from which it maps blocks on
// their own, so the next stages' arrays land in the kept room in pieces
// it cannot always reuse: the process then holds the sum of what the
// stages left behind, not the largest stage. With a fixed size from which
// blocks are mapped on their own, and the heap's free top given back from
// the same size, a freed large array leaves the process at once.
//
// The cost: a large block is mapped and its pages are first touched each
// time it is made, where a kept one was reused; that is a page fault per
// 4 KB written, linear in what the stages allocate. Below the size, the
// many small vectors of a stage keep reusing the heap as before. The
// classic mode does not ask for it: it holds one stage, within its bound
// already, and keeps its speed.

namespace fdpreserve::cli {

// Where the C library allows it (glibc), blocks of kMappedFrom bytes and
// more are mapped on their own and given back when freed; elsewhere it
// does nothing.
void give_large_blocks_back();

}  // namespace fdpreserve::cli
