#pragma once
// Findings: every problem a run meets in the data, with its place, for `transhoralis check`
// and the import's report. Texts are UTF-8.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace thq {

// What a finding asks of the user: an error stops the run; a warning is something to look at
// (a code stored as another code, a value cut, a missing reference); information is an
// ordinary fact of the data, listed in full only on request and otherwise counted by kind.
enum class Severity { Error, Warning, Information };

struct Finding {
    Severity severity = Severity::Warning;
    std::string section;  // MATERIAS, ..., SOLUC, PROFT; "documento" for the whole document
    std::size_t row = 0;  // from 1; 0 when the finding concerns no single row
    std::string rowWord;  // "fila" in the document, "registro" in a table
    std::string text;
    // Information only: what findings of this kind are, for the one line that counts them
    // ("filas cuyo código largo ya es de otra fila...").
    std::string kind;
};

// Where a run tells what it finds in the data. The runs are written once against this
// interface: a check and the import's report collect what they are told (Findings), a plain
// run tells it to NoDiagnostics, which keeps nothing.
class Diagnostics {
public:
    // `row` from 1, 0 when the finding concerns no single row; `rowWord` names the row:
    // "fila" in the document, "registro" in a table.
    virtual void add(Severity severity, std::string_view section, std::size_t row, std::string text,
                     std::string_view rowWord) = 0;
    void add(Severity severity, std::string_view section, std::size_t row, std::string text) {
        add(severity, section, row, std::move(text), "fila");
    }
    // An ordinary fact of the data (Severity::Information); `kind` says what the findings of
    // its kind are, for the line that counts them.
    virtual void inform(std::string_view section, std::size_t row, std::string text,
                        std::string_view rowWord, std::string_view kind) = 0;
    // False when what is told is dropped: work done only to describe a finding is skipped.
    virtual bool recording() const = 0;

protected:
    Diagnostics() = default;
    Diagnostics(const Diagnostics&) = default;
    Diagnostics& operator=(const Diagnostics&) = default;
    ~Diagnostics() = default;
};

// For plain runs: every finding dropped.
class NoDiagnostics final : public Diagnostics {
public:
    using Diagnostics::add;
    void add(Severity, std::string_view, std::size_t, std::string, std::string_view) override {}
    void inform(std::string_view, std::size_t, std::string, std::string_view,
                std::string_view) override {}
    bool recording() const override { return false; }
};

class Findings final : public Diagnostics {
public:
    using Diagnostics::add;
    // Records a finding once: the same text for the same place is not repeated (several
    // steps read the same row).
    void add(Severity severity, std::string_view section, std::size_t row, std::string text,
             std::string_view rowWord) override;
    void inform(std::string_view section, std::size_t row, std::string text,
                std::string_view rowWord, std::string_view kind) override;
    bool recording() const override { return true; }
    const std::vector<Finding>& list() const { return list_; }
    std::size_t count(Severity severity) const;
    bool empty() const { return list_.empty(); }
    // Orders the findings by section (in the order given; others after them) and row,
    // keeping the order in which they were found within one row.
    void sortByPlace(const std::vector<std::string_view>& sectionOrder);

private:
    std::vector<Finding> list_;
    std::unordered_set<std::string> seen_;
};

// "AVISO PROFESORES fila 7: text", "ERROR documento: text", "NOTA MATERIAS fila 9: text";
// always one line, control characters escaped.
std::string formatLine(const Finding& finding);
// The findings as text, by what they ask of the user: the errors, then the warnings, then the
// information, each group in the order of the list, and the summary last. Without `verbose`,
// information is one line per kind with its count, and the count in each section when several
// sections have it ("NOTA MATERIAS: código largo...: 12 filas (la lista, ...)"); with it, one
// line per finding.
std::string formatText(const Findings& findings, bool verbose);
// The findings in the order formatText gives them (for the CSV format).
std::vector<const Finding*> bySeverity(const Findings& findings);
// severidad,sección,fila,texto with RFC 4180 quoting; one line, control characters escaped.
std::string formatCsvHeader();
std::string formatCsvLine(const Finding& finding);
// "3 errores, 12 avisos", and ", 12 notas" when there is information.
std::string summaryLine(const Findings& findings);

}  // namespace thq
