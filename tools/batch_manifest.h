// A batch manifest: a CSV file whose rows are jobs of `kestrivox process` or
// `kestrivox scene`, and the stamps that let a rerun skip the jobs already done.
//
// The first row names the columns. A row with a `scene` value is a scene job
// (columns scene, out, and optionally truth, format, align, module); any other
// row is a process job (columns in, out, and any option of `process` by its
// name without the dashes: mics, spacing, direction, sweep, layout, channel,
// frame, format, align, direction-track, plot, module). An empty cell leaves
// the option out; align takes 1/true/yes or 0/false/no. Relative paths start at
// the manifest's folder. Empty lines and lines starting with '#' are skipped.
#ifndef KESTRIVOX_TOOLS_BATCH_MANIFEST_H
#define KESTRIVOX_TOOLS_BATCH_MANIFEST_H

#include <cstdint>
#include <string>
#include <vector>

namespace kestrivox::tools {

struct BatchJob {
    int line = 0;                      // in the manifest, from 1
    std::vector<std::string> args;     // the command line after `kestrivox`
    std::vector<std::string> inputs;   // files the job reads (a scene's sources included once read)
    std::vector<std::string> outputs;  // files the job writes; the first is OUT
};

// Reads a manifest; RuntimeError naming the line and column of a bad cell.
std::vector<BatchJob> ReadManifest(const std::string& path);

// Where a finished job leaves its stamp: OUT + ".kestrivox-job".
std::string StampPath(const BatchJob& job);
// Whether every output exists and the stamp says they came from this very job
// (same command line, same inputs by size and modification time, the outputs
// unchanged since).
bool JobComplete(const BatchJob& job);
// Writes the stamp after the job succeeded (atomically); false on failure.
bool WriteStamp(const BatchJob& job);

}  // namespace kestrivox::tools

#endif  // KESTRIVOX_TOOLS_BATCH_MANIFEST_H
