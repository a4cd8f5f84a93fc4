/*
 * Collects a run's findings, drops repeats, orders them and renders them as text lines or as CSV.
 * Each add or inform call keys its finding by severity, section, row and text; only the first
 * finding with a given key is kept. sortByPlace reorders the stored list in place, while
 * bySeverity gives the list grouped by severity without changing it. The text form prints errors
 * and warnings one per line, folds information notes into one line per kind unless verbose is set,
 * and ends with the summary line.
 */
#include "base/findings.hpp"

#include <algorithm>
#include <utility>

#include "base/text.hpp"

namespace thq {

void Findings::add(Severity severity, std::string_view section, std::size_t row, std::string text,
                   std::string_view rowWord) {
    // The key leaves out rowWord, so two findings that differ only in it count as one, and the
    // later one is dropped.
    std::string key = std::to_string(static_cast<int>(severity)) + '\n' + std::string(section) +
                      '\n' + std::to_string(row) + '\n' + text;
    if (!seen_.insert(std::move(key)).second) return;
    list_.push_back(
        Finding{severity, std::string(section), row, std::string(rowWord), std::move(text), {}});
}

void Findings::inform(std::string_view section, std::size_t row, std::string text,
                      std::string_view rowWord, std::string_view kind) {
    // Same key shape as add with Information severity, and kind is not part of it: an inform and
    // an add(Information, ...) with the same place and text are duplicates of each other.
    std::string key = std::to_string(static_cast<int>(Severity::Information)) + '\n' +
                      std::string(section) + '\n' + std::to_string(row) + '\n' + text;
    if (!seen_.insert(std::move(key)).second) return;
    list_.push_back(Finding{Severity::Information, std::string(section), row, std::string(rowWord),
                            std::move(text), std::string(kind)});
}

void Findings::sortByPlace(const std::vector<std::string_view>& sectionOrder) {
    // A section missing from sectionOrder ranks as sectionOrder.size(), after every listed one.
    // With order {"A","B"}, B row 3 ranks (1,3) and an unlisted section's row 1 ranks (2,1), so it
    // comes last; stable_sort keeps insertion order among equal ranks.
    auto rank = [&](const Finding& finding) {
        std::size_t i = 0;
        while (i < sectionOrder.size() && sectionOrder[i] != finding.section) ++i;
        return std::make_pair(i, finding.row);
    };
    std::stable_sort(list_.begin(), list_.end(),
                     [&](const Finding& a, const Finding& b) { return rank(a) < rank(b); });
}

std::size_t Findings::count(Severity severity) const {
    std::size_t n = 0;
    for (const auto& finding : list_) n += finding.severity == severity ? 1 : 0;
    return n;
}

namespace {

std::string severityWord(Severity severity) {
    // Information breaks out so that it, and any value outside the enum, ends at "NOTA".
    switch (severity) {
        case Severity::Error:
            return "ERROR";
        case Severity::Warning:
            return "AVISO";
        case Severity::Information:
            break;
    }
    return "NOTA";
}

std::string counted(std::size_t n, const char* one, const char* many) {
    // counted(1, "error", "errores") gives "1 error"; counted(0, ...) gives "0 errores".
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// One finding is one line whatever its texts hold: a line feed in a value cannot start a
// line that looks like a finding of its own, nor an escape sequence reach the terminal.
std::string formatLine(const Finding& finding) {
    std::string line = severityWord(finding.severity) + " " + text::escapeControls(finding.section);
    // Row 0 means the finding has no row: the row word and number are left out, as in "AVISO X:
    // texto" against "ERROR X fila 3: texto".
    if (finding.row > 0) line += " " + finding.rowWord + " " + std::to_string(finding.row);
    return line + ": " + text::escapeControls(finding.text);
}

std::vector<const Finding*> bySeverity(const Findings& findings) {
    std::vector<const Finding*> ordered;
    ordered.reserve(findings.list().size());
    // One pass per severity keeps the list's own order within each severity.
    for (const Severity severity : {Severity::Error, Severity::Warning, Severity::Information}) {
        for (const auto& finding : findings.list()) {
            if (finding.severity == severity) ordered.push_back(&finding);
        }
    }
    return ordered;
}

std::string formatText(const Findings& findings, bool verbose) {
    std::string text;
    // Information by kind, in the order each kind first appears, with its count in each
    // section: one line however many sections share the kind.
    struct Kind {
        const Finding* first;
        std::size_t count = 0;
        std::vector<std::pair<std::string_view, std::size_t>> sections;
    };
    std::vector<Kind> kinds;
    for (const Finding* finding : bySeverity(findings)) {
        if (finding->severity != Severity::Information || verbose) {
            text += formatLine(*finding) + '\n';
            continue;
        }
        // Notes group by kind and row word together, so one kind counted in "fila" and in
        // "registro" gives two lines.
        auto same = std::find_if(kinds.begin(), kinds.end(), [&](const Kind& kind) {
            return kind.first->kind == finding->kind && kind.first->rowWord == finding->rowWord;
        });
        if (same == kinds.end()) same = kinds.insert(kinds.end(), Kind{finding, 0, {}});
        ++same->count;
        auto section = std::find_if(same->sections.begin(), same->sections.end(),
                                    [&](const auto& s) { return s.first == finding->section; });
        if (section == same->sections.end()) {
            same->sections.emplace_back(finding->section, 1);
        } else {
            ++section->second;
        }
    }
    for (const Kind& kind : kinds) {
        const std::string& rowWord = kind.first->rowWord;
        // Only the row word "registro" pluralises to "registros"; every other word falls back to
        // "filas".
        const std::string rows = rowWord == "registro" ? "registros" : "filas";
        std::string names;
        std::string each;
        for (const auto& [section, count] : kind.sections) {
            if (!names.empty()) names += ", ";
            names += text::escapeControls(section);
            each.append(text::escapeControls(section)).append(" ");
            each.append(std::to_string(count)).append("; ");
        }
        // With one section, its count would just repeat the total, so only the pointer to the full
        // list stays. Two sections give e.g. "NOTA A, B: k: 5 filas (A 3; B 2; la lista, con
        // --verbose o --format csv)".
        if (kind.sections.size() == 1) each.clear();
        text += severityWord(Severity::Information);
        text.append(" ").append(names).append(": ");
        text.append(text::escapeControls(kind.first->kind)).append(": ");
        text.append(std::to_string(kind.count)).append(" ");
        text.append(kind.count == 1 ? rowWord : rows).append(" (").append(each);
        text.append("la lista, con --verbose o --format csv)\n");
    }
    return text + summaryLine(findings) + '\n';
}

std::string formatCsvHeader() { return "severidad,sección,fila,texto"; }

std::string formatCsvLine(const Finding& finding) {
    // Severity words are fixed and need no CSV quoting; a row of 0 leaves the row field empty.
    return severityWord(finding.severity) + "," +
           text::csvField(text::escapeControls(finding.section)) + "," +
           (finding.row > 0 ? std::to_string(finding.row) : std::string()) + "," +
           text::csvField(text::escapeControls(finding.text));
}

std::string summaryLine(const Findings& findings) {
    std::string line = counted(findings.count(Severity::Error), "error", "errores") + ", " +
                       counted(findings.count(Severity::Warning), "aviso", "avisos");
    const std::size_t notes = findings.count(Severity::Information);
    // Errors and warnings always appear, even as "0 errores, 0 avisos"; notes only when there is
    // at least one.
    if (notes > 0) line += ", " + counted(notes, "nota", "notas");
    return line;
}

}  // namespace thq
