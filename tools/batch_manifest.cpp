/*
 * Turns a CSV manifest into argument lists for the process and scene commands, and keeps a stamp
 * beside a job's main output that tells later whether the job still has to run. ReadManifest
 * checks the header, then builds one job per row and throws at the first error, so a caller gets
 * the complete list or nothing. WriteStamp and JobComplete build the same key from the version,
 * the arguments and the state of the inputs, and a change in any of these makes the stamp stop
 * matching. The stamp also records the outputs' size and time, so it must be written after they
 * have their final form.
 */
#include "tools/batch_manifest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "tools/cli_common.h"
#include "tools/scene_file.h"

namespace kestrivox::tools {

namespace {

// First line of a stamp. Changing this text makes existing stamps fail the comparison, so their
// jobs count as not done.
constexpr const char* StampMagic = "kestrivox-job 1";

// `lines` grows in step with the returned rows: lines[r] is the line on which row r begins, which
// differs from a plain row count once comments, empty lines or quoted line breaks occur. It has to
// be empty on entry.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text, const std::string& path,
                                               std::vector<int>& lines) {
    std::vector<std::vector<std::string>> rows;
    std::size_t i = 0;
    int line = 1;
    while (i < text.size()) {
        const int rowLine = line;
        // A '#' starts a comment only as the first character of a row; later in a row it is
        // ordinary cell text.
        if (text[i] == '\n' || text[i] == '#' || (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            while (i < text.size() && text[i] != '\n') ++i;  // empty or comment line
            ++i;
            ++line;
            continue;
        }
        std::vector<std::string> row;
        std::string cell;
        bool quoted = false, wasQuoted = false;
        for (;;) {
            // The end of the text closes the last row, so the final newline is optional, but not
            // inside quotes.
            if (i >= text.size()) {
                if (quoted)
                    throw RuntimeError("'" + path + "': line " + std::to_string(rowLine) + ": a quote is not closed");
                row.push_back(cell);
                break;
            }
            char c = text[i++];
            if (quoted) {
                if (c == '"') {
                    // A doubled quote inside quotes stands for one: "a ""b""" reads as a "b".
                    if (i < text.size() && text[i] == '"') {
                        cell += '"';
                        ++i;
                    } else {
                        quoted = false;
                    }
                } else {
                    if (c == '\n') ++line;
                    cell += c;
                }
                continue;
            }
            // A quote opens a quoted cell only as the cell's first character, so 5" keeps its
            // quote as text. Characters after the closing quote are appended to the cell.
            if (c == '"' && cell.empty() && !wasQuoted) {
                quoted = wasQuoted = true;
            } else if (c == ',') {
                row.push_back(cell);
                cell.clear();
                wasQuoted = false;
            } else if (c == '\n' || (c == '\r' && i < text.size() && text[i] == '\n')) {
                if (c == '\r') ++i;
                ++line;
                row.push_back(cell);
                break;
            } else {
                cell += c;
            }
        }
        rows.push_back(std::move(row));
        lines.push_back(rowLine);
    }
    return rows;
}

// Relative names count from the manifest's folder, not the working directory: "a.wav" in
// "jobs/list.csv" becomes "jobs/a.wav". A manifest named without a folder leaves them as they are,
// and "-" is passed on untouched.
std::string Resolve(const std::string& file, const std::string& folder) {
    if (file.empty() || file[0] == '/' || folder.empty() || file == "-") return file;
    return folder + "/" + file;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// FNV-1a, 64 bits: enough to tell one job's description from another's.
uint64_t Fnv1a(const std::string& text) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

// Size and modification time stand in for the content, so large audio files need not be read. The
// result is only compared as text; the nanoseconds are not padded and do not form a decimal
// fraction.
std::string FileFacts(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "missing";
    return std::to_string(static_cast<long long>(st.st_size)) + ":" +
           std::to_string(static_cast<long long>(st.st_mtim.tv_sec)) + "." +
           std::to_string(static_cast<long long>(st.st_mtim.tv_nsec));
}

// Everything the job's result depends on: the program's version, the command
// line, and the inputs as they are now (a scene's sources included).
std::string JobKey(const BatchJob& job) {
    std::string text = "kestrivox " KESTRIVOX_VERSION_TEXT "\n";
    for (const std::string& a : job.args) text += a + '\n';
    std::vector<std::string> inputs = job.inputs;
    if (!job.args.empty() && job.args[0] == "scene") {
        try {
            for (const SceneSource& s : ReadScene(job.args[1]).sources) inputs.push_back(s.file);
        } catch (const RuntimeError&) {
            // A scene that does not parse has no stamp to match.
        }
    }
    for (const std::string& in : inputs) text += in + '=' + FileFacts(in) + '\n';
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Fnv1a(text)));
    return hex;
}

}  // namespace

std::vector<BatchJob> ReadManifest(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw RuntimeError("cannot read the manifest '" + path + "': " + std::strerror(errno));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string folder;
    // For "/list.csv" the folder is "/", since an empty one would make Resolve leave names
    // relative to the working directory.
    if (auto slash = path.rfind('/'); slash != std::string::npos) folder = path.substr(0, slash == 0 ? 1 : slash);
    std::vector<int> lines;
    auto rows = ParseCsv(text, path, lines);
    if (rows.empty()) throw RuntimeError("'" + path + "': the manifest is empty (the first row names the columns)");

    static const std::set<std::string> processColumns = {
        "in",      "out",   "mics",   "spacing", "direction",       "sweep", "layout",
        "channel", "frame", "format", "align",   "direction-track", "plot",  "module"};
    static const std::set<std::string> sceneColumns = {"scene", "out", "truth", "format", "align", "module"};
    static const std::set<std::string> pathColumns = {"in",   "out",   "scene", "truth", "direction-track",
                                                      "plot", "module"};
    std::vector<std::string> header;
    // Names are brought to the option spelling first, so " Direction_Track" becomes
    // "direction-track" and counts as a duplicate of it.
    for (std::string name : rows[0]) {
        name = Lower(name);
        std::replace(name.begin(), name.end(), '_', '-');
        while (!name.empty() && name.back() == ' ') name.pop_back();
        while (!name.empty() && name.front() == ' ') name.erase(name.begin());
        // Columns of both job kinds may share a header; whether a filled cell suits its row's kind
        // is checked row by row below.
        if (!processColumns.count(name) && !sceneColumns.count(name))
            throw RuntimeError("'" + path + "': line " + std::to_string(lines[0]) + ": unknown column '" + name +
                               "' (process jobs: in, out and the options of 'kestrivox process'; scene jobs: scene, "
                               "out, truth, format, align, module)");
        if (std::count(header.begin(), header.end(), name))
            throw RuntimeError("'" + path + "': line " + std::to_string(lines[0]) + ": the column '" + name +
                               "' appears twice");
        header.push_back(name);
    }
    if (!std::count(header.begin(), header.end(), "out"))
        throw RuntimeError("'" + path + "': the manifest needs an 'out' column");

    std::vector<BatchJob> jobs;
    std::set<std::string> outputsSeen;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::string where = "'" + path + "': line " + std::to_string(lines[r]);
        if (rows[r].size() != header.size())
            throw RuntimeError(where + ": " + std::to_string(rows[r].size()) + " cells, the header has " +
                               std::to_string(header.size()));
        // Holds filled cells only, so an empty cell means the option is not given. The map
        // iterates in name order, which makes the argument list, and with it the job's key,
        // independent of the order of the columns.
        std::map<std::string, std::string> cell;
        for (std::size_t c = 0; c < header.size(); ++c)
            if (!rows[r][c].empty())
                cell[header[c]] = pathColumns.count(header[c]) ? Resolve(rows[r][c], folder) : rows[r][c];
        BatchJob job;
        job.line = lines[r];
        const bool scene = cell.count("scene") != 0;
        if (!cell.count("out")) throw RuntimeError(where + ": no 'out' file");
        if (scene) {
            for (const auto& [name, value] : cell)
                if (!sceneColumns.count(name))
                    throw RuntimeError(where + ": '" + name + "' is not an option of a scene job");
            // The positions matter: JobKey reads the command from args[0] and the scene file from
            // args[1].
            job.args = {"scene", cell["scene"], cell["out"]};
            job.inputs = {cell["scene"]};
            // The main output comes first because StampPath is built from it. The second entry may
            // be empty here and then receives the default name further down.
            job.outputs = {cell["out"], cell.count("truth") ? cell["truth"] : std::string()};
        } else {
            if (!cell.count("in")) throw RuntimeError(where + ": neither 'in' nor 'scene' is given");
            for (const auto& [name, value] : cell)
                if (!processColumns.count(name))
                    throw RuntimeError(where + ": '" + name + "' is not an option of a process job");
            job.args = {"process", cell["in"], cell["out"]};
            job.inputs = {cell["in"]};
            job.outputs = {cell["out"]};
        }
        for (const auto& [name, value] : cell) {
            if (name == "in" || name == "out" || name == "scene") continue;
            // A switch without a value: yes adds the bare option and no adds nothing.
            if (name == "align") {
                std::string v = Lower(value);
                if (v == "1" || v == "true" || v == "yes")
                    job.args.push_back("--align");
                else if (v != "0" && v != "false" && v != "no")
                    throw RuntimeError(where + ": align must be 1/true/yes or 0/false/no, not '" + value + "'");
                continue;
            }
            job.args.push_back("--" + name);
            job.args.push_back(value);
            // Extra files a job writes join its outputs, so they take part in the duplicate check
            // and the stamp. A module joins the inputs, so replacing it makes the job due again.
            if (name == "direction-track" || name == "plot") job.outputs.push_back(value);
            if (name == "module") job.inputs.push_back(value);
        }
        if (scene && job.outputs[1].empty()) {
            // The scene command's default sidecar name.
            const std::string& out = job.outputs[0];
            // The extension is dropped only if its dot lies in the file name and does not lead it:
            // "out/a.wav" gives "out/a.truth.json", while "out/.wav" is kept whole.
            std::size_t slash = out.rfind('/'), dot = out.rfind('.');
            std::string stem = (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1))
                                   ? out.substr(0, dot)
                                   : out;
            job.outputs[1] = stem + ".truth.json";
        }
        for (const std::string& o : job.outputs)
            if (!outputsSeen.insert(o).second)
                throw RuntimeError(where + ": '" + o + "' is written by an earlier job too");
        job.args.push_back("--quiet");
        jobs.push_back(std::move(job));
    }
    return jobs;
}

std::string StampPath(const BatchJob& job) { return job.outputs.front() + ".kestrivox-job"; }

// Expects the lines WriteStamp wrote: the magic, the key, then one line per output in the order of
// `outputs`. Any mismatch or missing line means the job is not complete.
bool JobComplete(const BatchJob& job) {
    std::ifstream in(StampPath(job));
    if (!in) return false;
    std::string magic, key;
    std::getline(in, magic);
    std::getline(in, key);
    if (magic != StampMagic || key != JobKey(job)) return false;
    for (const std::string& out : job.outputs) {
        std::string recorded;
        if (!std::getline(in, recorded)) return false;
        // The second test is needed because an output that was absent when stamped is recorded as
        // "missing" and would match itself.
        if (recorded != out + "=" + FileFacts(out) || FileFacts(out) == "missing") return false;
    }
    return true;
}

bool WriteStamp(const BatchJob& job) {
    std::string text = std::string(StampMagic) + "\n" + JobKey(job) + "\n";
    for (const std::string& out : job.outputs) text += out + "=" + FileFacts(out) + "\n";
    const std::string final = StampPath(job);
    // The temporary lies in the same folder, so the rename replaces the stamp in one step and a
    // reader meets the old stamp or the whole new one. The process id keeps concurrent runs from
    // sharing a temporary.
    const std::string temp = final + ".tmp" + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close stands first in the condition so that the descriptor is released even after a failed
    // or short write.
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temp.c_str(), final.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace kestrivox::tools
