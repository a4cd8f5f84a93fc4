// Scaling benchmark of the export and the import: a synthetic school at sizes 1x, 10x and
// 100x (or those given), each phase of each size in a fresh child process, so that the peak
// memory a phase reports (ru_maxrss) is its own. Prints wall times, peak memory and the
// growth from one size to the next, which should stay close to the growth of the input.
//
// Each run is also set against its floor, the least any run could take: parsing the document
// into a tree plus saving the bytes the run saved, the same way (a staged file flushed to disk
// and renamed): the eight tables for the export, the result document for the import.
//
//   scale_bench [--sizes 1,10,100] [--repeat 5] [--lessons 25] [--encoding E] [--keep]
//               [--tmp DIR]
//
// --encoding writes the document in UTF-8 (the default), ISO-8859-1 or UTF-16 (little-endian,
// with its byte-order mark). Every size is validated after its runs, untimed: the eight tables
// read back (their records and a fingerprint of their bytes, the same in every encoding), and
// the result read whole by the parser, with one teacher block per teacher and one entry per
// lesson the import counted, in the document's own encoding. The last lines, "SUMMARY ...",
// are for scripts/bench.sh.
//
// --repeat runs the export and the import, and their floors, that many times (each in a fresh
// process), taking turns between the sizes and between a run and its floor, so that a slower
// spell of a shared machine falls on all of them alike; it reports the run of median wall
// time. --lessons sets the SOLUC lessons per teacher.
//
// The child processes are this same program, run as
//   scale_bench --phase prepare|export|export-floor|soluc|import|import-floor|validate|idle
//               --scale K --folder DIR
// and report "key=value" lines on their standard output.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/error.hpp"
#include "export/export_run.hpp"
#include "import/import_run.hpp"
#include "os/platform_file.hpp"
#include "school_generator.hpp"
#include "soluc_generator.hpp"
#include "workfolder/table_layouts.hpp"
#include "xml/xml_document.hpp"

namespace fs = std::filesystem;
namespace bench = thq::bench;
namespace exporter = thq::exporter;
namespace importer = thq::importer;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void report(std::string_view key, const std::string& value) {
    std::cout << key << '=' << value << '\n';
}
void report(std::string_view key, double value) {
    std::ostringstream text;
    text.precision(9);
    text << value;
    report(key, text.str());
}
void report(std::string_view key, std::size_t value) { report(key, std::to_string(value)); }

// The phase process's own resource use so far: peak memory, CPU time, minor page faults.
void reportUsage() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    report("maxrss_kb", static_cast<std::size_t>(usage.ru_maxrss));  // kilobytes on Linux
    report("cpu_user", seconds(usage.ru_utime));
    report("cpu_sys", seconds(usage.ru_stime));
    report("minflt", static_cast<std::size_t>(usage.ru_minflt));
}

fs::path documentPath(const fs::path& folder) { return folder / "escuela.xml"; }
fs::path workFolder(const fs::path& folder) { return folder / "work"; }
fs::path floorFolder(const fs::path& folder) { return folder / "floor"; }

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

std::string benchEncoding() {
    const char* wanted = std::getenv("TH_BENCH_ENCODING");
    return wanted == nullptr ? std::string("UTF-8") : std::string(wanted);
}

// The generated document (UTF-8) in the encoding asked for, its declaration saying so.
std::string inEncoding(const std::string& utf8, const std::string& encoding) {
    if (encoding == "UTF-8") return utf8;
    const std::string declared = "encoding=\"UTF-8\"";
    std::string text = utf8;
    const auto at = text.find(declared);
    if (at == std::string::npos) throw std::runtime_error("no encoding declaration");
    text.replace(at, declared.size(), "encoding=\"" + encoding + "\"");
    std::string out;
    if (encoding == "UTF-16") out = "\xFF\xFE";
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? byte : byte & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += length;
        if (encoding == "ISO-8859-1") {
            if (c < 0x100) {
                out += static_cast<char>(c);
            } else {
                out += "&#" + std::to_string(static_cast<unsigned long>(c)) + ";";
            }
        } else if (encoding == "UTF-16") {
            const auto unit = [&](char32_t u) {
                out += static_cast<char>(u & 0xFF);
                out += static_cast<char>(u >> 8);
            };
            if (c >= 0x10000) {
                unit(0xD800 + ((c - 0x10000) >> 10));
                unit(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                unit(c);
            }
        } else {
            throw std::runtime_error("unknown encoding " + encoding);
        }
    }
    return out;
}

// Counts the blocks of a result as the parser reads it: SALIDAS under the root, a teacher
// block (listasal seq="EMP_n") per teacher, a lesson entry (listasal seq="TRAMO_n") per lesson.
class ResultCounter final : public thq::data::XmlEvents {
public:
    std::size_t outputs = 0;
    std::size_t teachers = 0;
    std::size_t lessons = 0;
    void startElement(const thq::data::XmlElementView& element) override {
        if (element.depth == 2 && element.localName == "SALIDAS") ++outputs;
        if (element.localName != "listasal") return;
        for (std::size_t i = 0; i < element.attributeCount; ++i) {
            const auto& attribute = element.attributes[i];
            if (attribute.localName != "seq") continue;
            if (element.depth == 3 && attribute.value.rfind("EMP_", 0) == 0) ++teachers;
            if (element.depth == 4 && attribute.value.rfind("TRAMO_", 0) == 0) ++lessons;
        }
    }
    void text(std::string_view) override {}
    void endElement(int) override {}
};

// FNV-1a over some bytes, continuing from `hash`.
std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash = 14695981039346656037ull) {
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// The floor of a run: the document parsed into a tree, and the files the run wrote (read
// beforehand, untimed) saved again under the same names in a folder of their own.
int runFloor(const fs::path& folder, const std::vector<fs::path>& outputs) {
    std::vector<std::pair<fs::path, std::string>> files;
    for (const auto& output : outputs) files.emplace_back(output.filename(), readWhole(output));
    fs::remove_all(floorFolder(folder));
    fs::create_directories(floorFolder(folder));
    std::size_t bytes = 0;
    const auto start = Clock::now();
    {
        const auto document = thq::data::XmlDocument::load(documentPath(folder), {1ull << 40});
        if (!document.documentElement()) throw std::runtime_error("no root element");
    }
    const double parsed = secondsSince(start);
    for (const auto& [name, content] : files) {
        thq::platform::writeFileAtomically(thq::platform::systemFileSystem(),
                                           floorFolder(folder) / name, content);
        bytes += content.size();
    }
    report("seconds", secondsSince(start));
    report("parse_seconds", parsed);
    report("written_bytes", bytes);
    reportUsage();
    fs::remove_all(floorFolder(folder));
    return 0;
}

// ---------------------------------------------------------------------------------------
// The child side: one phase of one size.

int runPhase(std::string_view phase, std::size_t scale, const fs::path& folder) {
    if (phase == "idle") {
        reportUsage();
        return 0;
    }
    if (phase == "prepare") {
        const auto start = Clock::now();
        const std::string document =
            inEncoding(bench::generateSchoolDocument(scale), benchEncoding());
        {
            std::ofstream out(documentPath(folder), std::ios::binary);
            out.write(document.data(), static_cast<std::streamsize>(document.size()));
            if (!out) throw std::runtime_error("cannot write " + documentPath(folder).string());
        }
        fs::create_directories(workFolder(folder));
        report("seconds", secondsSince(start));
        report("doc_bytes", document.size());
        return 0;
    }
    if (phase == "export") {
        std::vector<std::pair<std::string, Clock::time_point>> steps;
        exporter::ExportOptions hooks;
        hooks.beforeStep = [&steps](std::string_view step) {
            steps.emplace_back(std::string(step), Clock::now());
        };
        const auto start = Clock::now();
        const auto outcome = exporter::runExport(documentPath(folder), workFolder(folder), hooks);
        const auto end = Clock::now();
        if (outcome != exporter::ExportOutcome::Completed) throw std::runtime_error("no document");
        report("seconds", std::chrono::duration<double>(end - start).count());
        reportUsage();
        // Each step lasts until the next begins; the time before the first is the loading
        // of the document.
        if (!steps.empty()) {
            report("step.LoadDocument",
                   std::chrono::duration<double>(steps.front().second - start).count());
        }
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const auto stepEnd = i + 1 < steps.size() ? steps[i + 1].second : end;
            report("step." + steps[i].first,
                   std::chrono::duration<double>(stepEnd - steps[i].second).count());
        }
        return 0;
    }
    if (phase == "export-floor") {
        std::vector<fs::path> tables;
        for (const auto table : {thq::data::WorkTable::Asignomt, thq::data::WorkTable::Asignomt2,
                                 thq::data::WorkTable::Proft, thq::data::WorkTable::Aulat,
                                 thq::data::WorkTable::Cursost, thq::data::WorkTable::Grupost,
                                 thq::data::WorkTable::Asigt, thq::data::WorkTable::Diashorast}) {
            tables.push_back(thq::data::tableFile(workFolder(folder), table));
        }
        return runFloor(folder, tables);
    }
    if (phase == "import-floor") {
        return runFloor(folder, {importer::resultPathFor(documentPath(folder))});
    }
    if (phase == "soluc") {
        const auto start = Clock::now();
        // Handed down by --lessons under a name of its own: bench.sh's TH_BENCH_LESSONS (a
        // list, or empty) is not for this.
        std::size_t lessonsPerTeacher = 25;
        if (const char* wanted = std::getenv("TH_SCALE_BENCH_LESSONS_PER_TEACHER")) {
            lessonsPerTeacher = std::strtoul(wanted, nullptr, 10);
        }
        const auto summary = bench::writeBenchmarkSolution(workFolder(folder), lessonsPerTeacher);
        report("seconds", secondsSince(start));
        report("teachers", summary.teachers);
        report("assignments", summary.assignments);
        report("lessons", summary.lessons);
        report("unscheduled", summary.unscheduled);
        return 0;
    }
    if (phase == "import") {
        const auto start = Clock::now();
        const auto result = importer::runImport(documentPath(folder), workFolder(folder));
        const double seconds = secondsSince(start);
        if (result.outcome != importer::ImportOutcome::Completed) {
            throw std::runtime_error("no document");
        }
        report("seconds", seconds);
        reportUsage();
        report("teachers", result.teachers);
        report("lessons", result.lessons);
        report("result_bytes", static_cast<std::size_t>(fs::file_size(result.resultPath)));
        return 0;
    }
    if (phase == "validate") {
        // The tables: their records, and their bytes (the same whatever the document's
        // encoding). The header's date of last update is left out of the fingerprint.
        std::size_t records = 0;
        std::uint64_t hash = fnv1a("");
        for (const auto table : thq::data::exportTables()) {
            const std::string bytes = readWhole(thq::data::tableFile(workFolder(folder), table));
            if (bytes.size() < 32) throw std::runtime_error("a table too short");
            records += static_cast<unsigned char>(bytes[4]) |
                       static_cast<std::size_t>(static_cast<unsigned char>(bytes[5])) << 8 |
                       static_cast<std::size_t>(static_cast<unsigned char>(bytes[6])) << 16 |
                       static_cast<std::size_t>(static_cast<unsigned char>(bytes[7])) << 24;
            hash = fnv1a(std::string_view(bytes).substr(4), fnv1a(bytes.substr(0, 1), hash));
        }
        report("table_records", records);
        report("tables_fnv", std::to_string(hash));
        // The result, read whole by the parser, in the document's encoding.
        const fs::path result = importer::resultPathFor(documentPath(folder));
        ResultCounter counter;
        thq::data::XmlDocument::read(result, counter, {1ull << 40});
        report("result_outputs", counter.outputs);
        report("result_teachers", counter.teachers);
        report("result_lessons", counter.lessons);
        const std::string document = readWhole(documentPath(folder));
        const std::string written = readWhole(result);
        const std::size_t head = std::min<std::size_t>(64, document.size());
        report("result_same_start", std::size_t{written.compare(0, head, document, 0, head) == 0});
        report("seconds", 0.0);
        return 0;
    }
    std::cerr << "unknown phase " << phase << '\n';
    return 2;
}

// ---------------------------------------------------------------------------------------
// The parent side.

using Results = std::map<std::string, std::string>;

std::string selfPath(const char* argv0) {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(argv0) : self.string();
}

// Runs one phase in a fresh process and collects its key=value lines.
std::optional<Results> runChild(const std::string& self, std::string_view phase, std::size_t scale,
                                const fs::path& folder) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        std::perror("pipe");
        return std::nullopt;
    }
    std::cout.flush();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        return std::nullopt;
    }
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        const std::string phaseText(phase);
        const std::string scaleText = std::to_string(scale);
        const std::string folderText = folder.string();
        std::vector<char*> args = {
            const_cast<char*>(self.c_str()),       const_cast<char*>("--phase"),
            const_cast<char*>(phaseText.c_str()),  const_cast<char*>("--scale"),
            const_cast<char*>(scaleText.c_str()),  const_cast<char*>("--folder"),
            const_cast<char*>(folderText.c_str()), nullptr};
        execv(self.c_str(), args.data());
        std::perror("execv");
        _exit(127);
    }
    close(pipeFds[1]);
    std::string output;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::cerr << "phase " << phase << " at " << scale << "x failed (status " << status << ")\n";
        return std::nullopt;
    }
    Results results;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) results[line.substr(0, eq)] = line.substr(eq + 1);
    }
    results["#order"] = output;  // keeps the order of the step lines
    return results;
}

double number(const Results& results, const std::string& key) {
    const auto it = results.find(key);
    return it == results.end() ? 0.0 : std::strtod(it->second.c_str(), nullptr);
}

struct SizeResult {
    std::size_t scale = 0;
    Results prepare, exported, exportFloor, soluc, imported, importFloor, validated;
};

// Of several runs of a phase, the run of median time, with the spread of them all.
Results medianOf(std::vector<Results> runs) {
    std::sort(runs.begin(), runs.end(), [](const Results& a, const Results& b) {
        return number(a, "seconds") < number(b, "seconds");
    });
    Results median = runs[(runs.size() - 1) / 2];
    median["runs"] = std::to_string(runs.size());
    median["fastest"] = runs.front().at("seconds");
    median["slowest"] = runs.back().at("seconds");
    return median;
}

std::vector<std::string> stepNames(const Results& exported) {
    std::vector<std::string> names;
    std::istringstream lines(exported.at("#order"));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("step.", 0) == 0) names.push_back(line.substr(5, line.find('=') - 5));
    }
    return names;
}

std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

std::string padLeft(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string ratio(double to, double from) {
    if (from <= 0) return "-";
    return fixed(to / from, 1) + "x";
}

std::string whole(double value) { return std::to_string(static_cast<long long>(value)); }

constexpr double kKbPerMb = 1024.0;

void printSizes(const std::vector<SizeResult>& sizes) {
    std::cout << " size | teachers | ASIGT recs | lessons | doc MB | export s | export MB | "
                 "import s | import MB | result MB\n";
    std::cout << "------+----------+------------+---------+--------+----------+-----------+-"
                 "---------+-----------+----------\n";
    for (const auto& s : sizes) {
        std::cout << padLeft(std::to_string(s.scale) + "x", 5) << " | "
                  << padLeft(whole(number(s.soluc, "teachers")), 8) << " | "
                  << padLeft(whole(number(s.soluc, "assignments")), 10) << " | "
                  << padLeft(whole(number(s.imported, "lessons")), 7) << " | "
                  << padLeft(fixed(number(s.prepare, "doc_bytes") / 1e6, 1), 6) << " | "
                  << padLeft(fixed(number(s.exported, "seconds"), 3), 8) << " | "
                  << padLeft(fixed(number(s.exported, "maxrss_kb") / kKbPerMb, 1), 9) << " | "
                  << padLeft(fixed(number(s.imported, "seconds"), 3), 8) << " | "
                  << padLeft(fixed(number(s.imported, "maxrss_kb") / kKbPerMb, 1), 9) << " | "
                  << padLeft(fixed(number(s.imported, "result_bytes") / 1e6, 1), 9) << '\n';
    }
}

// Each run against its floor (the document parsed plus the run's own output saved).
void printFloors(const std::vector<SizeResult>& sizes) {
    std::cout << "\nEach run against its floor: parsing the document into a tree plus saving the "
                 "bytes\nthe run saves (eight tables for the export, the result for the import):\n";
    std::cout << " size | run    | run s   | floor s | parse s | ratio | run MB  | floor MB | "
                 "written MB\n";
    std::cout << "------+--------+---------+---------+---------+-------+---------+----------+-"
                 "-----------\n";
    for (const auto& s : sizes) {
        for (auto [name, run, floor] : {std::tuple{"export", &s.exported, &s.exportFloor},
                                        std::tuple{"import", &s.imported, &s.importFloor}}) {
            std::cout << padLeft(std::to_string(s.scale) + "x", 5) << " | " << name << " | "
                      << padLeft(fixed(number(*run, "seconds"), 3), 7) << " | "
                      << padLeft(fixed(number(*floor, "seconds"), 3), 7) << " | "
                      << padLeft(fixed(number(*floor, "parse_seconds"), 3), 7) << " | "
                      << padLeft(ratio(number(*run, "seconds"), number(*floor, "seconds")), 5)
                      << " | " << padLeft(fixed(number(*run, "maxrss_kb") / kKbPerMb, 1), 7)
                      << " | " << padLeft(fixed(number(*floor, "maxrss_kb") / kKbPerMb, 1), 8)
                      << " | " << padLeft(fixed(number(*floor, "written_bytes") / 1e6, 1), 10)
                      << '\n';
        }
    }
}

void printGrowth(const std::vector<SizeResult>& sizes, double baselineKb) {
    std::cout << "\nGrowth between consecutive sizes (memory also net of the idle baseline):\n";
    std::cout << "        step | input | export time | export mem (net) | import time | "
                 "import mem (net)\n";
    for (std::size_t i = 1; i < sizes.size(); ++i) {
        const auto& a = sizes[i - 1];
        const auto& b = sizes[i];
        auto time = [](const Results& to, const Results& from) {
            return ratio(number(to, "seconds"), number(from, "seconds"));
        };
        auto memory = [&](const Results& to, const Results& from) {
            const double t = number(to, "maxrss_kb");
            const double f = number(from, "maxrss_kb");
            return ratio(t, f) + " (" + ratio(t - baselineKb, f - baselineKb) + ")";
        };
        std::cout << padLeft(std::to_string(a.scale) + "x->" + std::to_string(b.scale) + "x", 12)
                  << " | "
                  << padLeft(ratio(static_cast<double>(b.scale), static_cast<double>(a.scale)), 5)
                  << " | " << padLeft(time(b.exported, a.exported), 11) << " | "
                  << padLeft(memory(b.exported, a.exported), 16) << " | "
                  << padLeft(time(b.imported, a.imported), 11) << " | "
                  << padLeft(memory(b.imported, a.imported), 16) << '\n';
    }
}

// CPU time (user, system) and minor page faults of the run shown above: wall time that grows
// faster than user CPU time is spent in the kernel (page faults) or waiting.
void printCpu(const std::vector<SizeResult>& sizes) {
    std::cout << "\nCPU seconds of the phase processes (user / sys), minor page faults, and the "
                 "spread of the wall times:\n";
    std::cout << " size | phase  | user s  | sys s   | page faults | wall s: fastest..slowest "
                 "(runs)\n";
    for (const auto& s : sizes) {
        for (auto [name, r] :
             {std::pair{"export", &s.exported}, std::pair{"import", &s.imported}}) {
            std::cout << padLeft(std::to_string(s.scale) + "x", 5) << " | " << name << " | "
                      << padLeft(fixed(number(*r, "cpu_user"), 3), 7) << " | "
                      << padLeft(fixed(number(*r, "cpu_sys"), 3), 7) << " | "
                      << padLeft(whole(number(*r, "minflt")), 11) << " | "
                      << fixed(number(*r, "fastest"), 3) << ".." << fixed(number(*r, "slowest"), 3)
                      << " (" << r->at("runs") << ")\n";
        }
    }
    if (sizes.size() < 2) return;
    std::cout << "        step | export user | export sys | import user | import sys | import "
                 "faults\n";
    for (std::size_t i = 1; i < sizes.size(); ++i) {
        const auto& a = sizes[i - 1];
        const auto& b = sizes[i];
        auto grow = [](const Results& to, const Results& from, const char* key) {
            return ratio(number(to, key), number(from, key));
        };
        std::cout << padLeft(std::to_string(a.scale) + "x->" + std::to_string(b.scale) + "x", 12)
                  << " | " << padLeft(grow(b.exported, a.exported, "cpu_user"), 11) << " | "
                  << padLeft(grow(b.exported, a.exported, "cpu_sys"), 10) << " | "
                  << padLeft(grow(b.imported, a.imported, "cpu_user"), 11) << " | "
                  << padLeft(grow(b.imported, a.imported, "cpu_sys"), 10) << " | "
                  << padLeft(grow(b.imported, a.imported, "minflt"), 13) << '\n';
    }
}

void printSteps(const std::vector<SizeResult>& sizes) {
    std::cout << "\nExport steps, wall seconds (growth from the previous size):\n";
    std::cout << padLeft("step", 26);
    for (const auto& s : sizes) std::cout << " | " << padLeft(std::to_string(s.scale) + "x", 16);
    std::cout << '\n';
    for (const auto& name : stepNames(sizes.front().exported)) {
        std::cout << padLeft(name, 26);
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const std::string key = "step." + name;
            const double t = number(sizes[i].exported, key);
            std::string cell = fixed(t, 4);
            if (i > 0) cell += " (" + ratio(t, number(sizes[i - 1].exported, key)) + ")";
            std::cout << " | " << padLeft(cell, 16);
        }
        std::cout << '\n';
    }
}

// Whether a size's output is what it should be: every table there with records, and a
// result the parser reads whole, with one SALIDAS, a block per teacher and an entry per
// lesson the import counted, which are the solution's scheduled lessons; starting as the
// document does (its declaration, its encoding).
std::string validity(const SizeResult& s) {
    const Results& v = s.validated;
    std::string problems;
    if (number(v, "table_records") <= 0) problems += " no-records";
    if (number(v, "result_outputs") != 1) problems += " salidas";
    if (number(v, "result_teachers") != number(s.imported, "teachers")) problems += " teachers";
    if (number(v, "result_lessons") != number(s.imported, "lessons")) problems += " lessons";
    // Every scheduled lesson of the solution made up for the run, and some at all.
    const double scheduled = number(s.soluc, "lessons") - number(s.soluc, "unscheduled");
    if (number(s.imported, "lessons") != scheduled || scheduled <= 0) {
        problems += " soluc";
    }
    if (number(v, "result_same_start") != 1) problems += " start";
    return problems.empty() ? "ok" : "FAILED:" + problems;
}

// One line per size and run, for scripts/bench.sh to gather the encodings into one table.
void printSummary(const std::vector<SizeResult>& sizes, double baselineKb) {
    std::cout << '\n';
    for (const auto& s : sizes) {
        for (auto [name, run, floor] : {std::tuple{"export", &s.exported, &s.exportFloor},
                                        std::tuple{"import", &s.imported, &s.importFloor}}) {
            std::cout << "SUMMARY " << benchEncoding() << ' ' << s.scale << ' ' << name << ' '
                      << fixed(number(*run, "seconds"), 3) << ' '
                      << fixed(number(*floor, "seconds"), 3) << ' '
                      << fixed(number(*run, "seconds") / number(*floor, "seconds"), 2) << ' '
                      << fixed(number(*run, "maxrss_kb") / kKbPerMb, 1) << ' '
                      << fixed((number(*run, "maxrss_kb") - baselineKb) / kKbPerMb, 1) << ' '
                      << fixed(number(s.prepare, "doc_bytes") / 1e6, 1) << ' ' << validity(s) << ' '
                      << s.validated.at("tables_fnv") << ' '
                      << whole(number(s.validated, "result_lessons")) << '\n';
        }
    }
}

void printReport(const std::vector<SizeResult>& sizes, double baselineKb) {
    std::cout << "\nWall times are the median of the runs; peak memory is ru_maxrss of the "
                 "phase's own\nprocess (an idle process of this program peaks at "
              << fixed(baselineKb / kKbPerMb, 1) << " MB).\n\n";
    printSizes(sizes);
    printFloors(sizes);
    if (sizes.size() >= 2) printGrowth(sizes, baselineKb);
    printCpu(sizes);
    printSteps(sizes);
    std::cout << "\nNot timed: document generation and the SOLUC stand-in (seconds):";
    for (const auto& s : sizes) {
        std::cout << "  " << s.scale << "x " << fixed(number(s.prepare, "seconds"), 2) << " + "
                  << fixed(number(s.soluc, "seconds"), 2);
    }
    std::cout << '\n';
}

std::vector<std::size_t> parseList(const std::string& text) {
    std::vector<std::size_t> values;
    std::istringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        const auto value = std::strtoul(item.c_str(), nullptr, 10);
        if (value > 0) values.push_back(value);
    }
    return values;
}

constexpr std::string_view kUsage =
    "usage: scale_bench [--sizes 1,10,100] [--repeat 5] [--lessons 25] [--encoding E] [--keep] "
    "[--tmp DIR]\n";

int runParent(int argc, char** argv) {
    std::vector<std::size_t> scales = {1, 10, 100};
    std::size_t repeat = 5;
    bool keep = false;
    fs::path tmp = fs::temp_directory_path();
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--sizes" && i + 1 < argc) {
            scales = parseList(argv[++i]);
        } else if (arg == "--repeat" && i + 1 < argc) {
            repeat = std::max<std::size_t>(1, std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--lessons" && i + 1 < argc) {
            const char* lessons = argv[++i];
            if (std::strtoul(lessons, nullptr, 10) == 0) {
                std::cerr << "--lessons takes a number of lessons per teacher above 0\n";
                return 2;
            }
            setenv("TH_SCALE_BENCH_LESSONS_PER_TEACHER", lessons, 1);
        } else if (arg == "--encoding" && i + 1 < argc) {
            std::string encoding = argv[++i];
            for (auto& c : encoding)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (encoding != "UTF-8" && encoding != "ISO-8859-1" && encoding != "UTF-16") {
                std::cerr << "unknown encoding " << encoding << " (UTF-8, ISO-8859-1, UTF-16)\n";
                return 2;
            }
            setenv("TH_BENCH_ENCODING", encoding.c_str(), 1);
        } else if (arg == "--keep") {
            keep = true;
        } else if (arg == "--tmp" && i + 1 < argc) {
            tmp = argv[++i];
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    if (scales.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string self = selfPath(argv[0]);

    const auto idle = runChild(self, "idle", 1, tmp);
    const double baselineKb = idle ? number(*idle, "maxrss_kb") : 0.0;

    // Every size has its folder from the start: the sizes' runs of a phase take turns, so that
    // a slower spell of a shared machine falls on every size alike, not on one of them, and the
    // growth from one size to the next is measured under the same conditions.
    std::vector<SizeResult> results(scales.size());
    std::vector<fs::path> folders;
    const auto removeFolders = [&] {
        if (keep) return;
        for (const auto& folder : folders) {
            std::error_code ec;
            fs::remove_all(folder, ec);
        }
    };
    for (std::size_t i = 0; i < scales.size(); ++i) {
        std::string pattern = (tmp / "thq-scale-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            removeFolders();
            return 1;
        }
        folders.emplace_back(pattern);
        results[i].scale = scales[i];
        std::cout << "size " << scales[i] << "x in " << folders.back().string() << '\n';
    }
    // Each stage: its phases, run in turn on every size, `runs` times over.
    struct Stage {
        std::vector<std::pair<const char*, Results SizeResult::*>> phases;
        std::size_t runs;
    };
    const std::vector<Stage> stages = {
        {{{"prepare", &SizeResult::prepare}}, 1},
        {{{"export", &SizeResult::exported}, {"export-floor", &SizeResult::exportFloor}}, repeat},
        {{{"soluc", &SizeResult::soluc}}, 1},
        {{{"import", &SizeResult::imported}, {"import-floor", &SizeResult::importFloor}}, repeat},
        {{{"validate", &SizeResult::validated}}, 1},
    };
    std::cout << "phases:" << std::flush;
    for (const auto& stage : stages) {
        // runs[size][phase]: the runs so far.
        std::vector<std::vector<std::vector<Results>>> runs(
            scales.size(), std::vector<std::vector<Results>>(stage.phases.size()));
        for (std::size_t round = 0; round < stage.runs; ++round) {
            for (std::size_t i = 0; i < scales.size(); ++i) {
                for (std::size_t p = 0; p < stage.phases.size(); ++p) {
                    if (round == 0 && i == 0)
                        std::cout << ' ' << stage.phases[p].first << std::flush;
                    auto got = runChild(self, stage.phases[p].first, scales[i], folders[i]);
                    if (!got) {
                        std::cout << " FAILED\n";
                        removeFolders();
                        return 1;
                    }
                    runs[i][p].push_back(std::move(*got));
                }
            }
        }
        for (std::size_t i = 0; i < scales.size(); ++i) {
            for (std::size_t p = 0; p < stage.phases.size(); ++p) {
                results[i].*(stage.phases[p].second) = medianOf(std::move(runs[i][p]));
            }
        }
    }
    std::cout << " done\n";
    removeFolders();
    printReport(results, baselineKb);
    printSummary(results, baselineKb);
    bool valid = true;
    for (const auto& size : results) valid = valid && validity(size) == "ok";
    return valid ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string_view(argv[1]) == "--phase") {
        std::string phase;
        std::size_t scale = 1;
        fs::path folder;
        for (int i = 1; i + 1 < argc; i += 2) {
            const std::string_view arg = argv[i];
            if (arg == "--phase") phase = argv[i + 1];
            if (arg == "--scale") scale = std::strtoul(argv[i + 1], nullptr, 10);
            if (arg == "--folder") folder = argv[i + 1];
        }
        try {
            return runPhase(phase, scale, folder);
        } catch (const thq::Error& error) {
            std::cerr << "phase " << phase << ": " << error.what();
            if (!error.detail().empty()) std::cerr << " (" << error.detail() << ")";
            std::cerr << '\n';
        } catch (const std::exception& error) {
            std::cerr << "phase " << phase << ": " << error.what() << '\n';
        }
        return 1;
    }
    return runParent(argc, argv);
}
