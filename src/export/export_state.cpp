/*
 * Implements the state an export run's steps share: reading a section's rows, sending problems to
 * one diagnostics sink, converting integers, and handing out short codes. Behaviour turns on two
 * switches. With checking_ set, a check records errors and goes on, while a plain run throws.
 * reporting() says whether warnings are kept, so message text is built only when it would be
 * recorded. A row's code comes from the kept codes first, then from the shared short-code
 * registry; each long code passes the gate once per run, and catalogue codes are remembered
 * case-folded for later steps.
 */
#include "export/export_state.hpp"

#include "base/error.hpp"
#include "base/text.hpp"
#include "os/platform_file.hpp"

namespace thq::exporter {

std::vector<SectionRow> ExportState::rows(Section section) const {
    // Reading problems go to the same diagnostics sink as the steps' own warnings, so a check sees
    // them alongside the rest.
    return readSection(document, section, diagnostics_);
}

void ExportState::warn(const SectionRow& row, const std::string& text) const {
    diagnostics_.add(Severity::Warning, sectionName(row.section()), row.number(), text);
}

bool ExportState::usable(const SectionRow& row) const {
    // A row without enough values is warned about and refused, and the caller skips it.
    if (row.hasEnoughValues()) return true;
    warn(row, "la fila tiene menos de dos valores y no se lee");
    return false;
}

std::optional<std::int32_t> ExportState::toInt32(const SectionRow& row, const std::string& place,
                                                 const std::string& written,
                                                 const std::string& part,
                                                 const std::string& writtenPart) const {
    try {
        return text::toInt32(part);
    } catch (const Error& error) {
        // Only conversion failures are handled here; any other error kind leaves unchanged.
        if (error.kind() != ErrorKind::Conversion) throw;
        // Built before the branch so that a check's message reuses the conversion error's own text
        // through what().
        const Error refused = conversionError(writtenPart);
        if (!checking_) {
            // A plain run ends here with a detail such as section name, ", fila 12, ", the place
            // and the quoted written value.
            throw conversionError(writtenPart, std::string(sectionName(row.section())) + ", fila " +
                                                   std::to_string(row.number()) + ", " + place +
                                                   ": " + text::quoted(written));
        }
        // When the refused part is the whole written value, the place alone is enough; otherwise
        // the whole written value is added quoted in brackets so the message shows which value the
        // part came from.
        const std::string where =
            writtenPart == written ? place : place + " (" + text::quoted(written) + ")";
        diagnostics_.add(Severity::Error, sectionName(row.section()), row.number(),
                         where + ": " + refused.what());
        // Nothing tells the step to skip this record and go on with the next one.
        return std::nullopt;
    }
}

namespace {

// Names the holder of a code for messages: "otro registro" when the holder has no section, "fila
// N" within the row's own section, else the section name and "fila N".
std::string holderText(const CodeHolder& holder, const SectionRow& row) {
    if (holder.section.empty()) return "otro registro";
    const std::string rowText = "fila " + std::to_string(holder.row);
    return holder.section == sectionName(row.section())
               ? rowText
               : std::string(holder.section) + " " + rowText;
}

}  // namespace

std::string ExportState::allocateCode(ShortCodeRegistry& registry, std::string_view base,
                                      std::size_t prefixLength, const SectionRow& row,
                                      std::string_view written) const {
    // The holder is looked up before allocating, since AllocateShortCode records the new code. A
    // holder of the base found here means the base is taken and a fallback code will be given.
    // When warnings are not kept the lookup is skipped and no message is built.
    const auto earlier = reporting() ? registry.holder(base) : std::nullopt;
    std::string code = AllocateShortCode(base, registry, prefixLength,
                                         CodeHolder{sectionName(row.section()), row.number()});
    if (earlier) {
        const std::string text = "código " + text::cp1252ToUtf8(written) + " guardado como " +
                                 text::cp1252ToUtf8(code) + ", " +
                                 text::cp1252ToUtf8(storedCodeForm(base)) + " ya es de " +
                                 holderText(*earlier, row);
        // Two teachers (rooms, groups...) whose codes begin alike share the first letters: the
        // second gets a numbered code, as every school's data needs, and the tables say which.
        // A code whose short form another section holds (a task named as a subject) is worth
        // a look.
        if (earlier->section == sectionName(row.section())) {
            // A clash within one section is only informed; a clash with another section's code
            // becomes a warning.
            diagnostics_.inform(sectionName(row.section()), row.number(), text, "fila",
                                "código guardado como otro, porque su forma corta ya es de "
                                "otra fila");
        } else {
            warn(row, text);
        }
    }
    return code;
}

std::string ExportState::codeFor(CodeKind kind, const std::string& key, ShortCodeRegistry& registry,
                                 std::string_view base, std::size_t prefixLength,
                                 const SectionRow& row, std::string_view written) const {
    if (keptCodes != nullptr) {
        // take marks the kept code as taken, so a second row with the same key falls through to a
        // code of its own.
        if (auto kept = keptCodes->take(kind, key)) return std::move(*kept);
    }
    return allocateCode(registry, base, prefixLength, row, written);
}

void ExportState::reserveKeptCodes(CodeKind kind, ShortCodeRegistry& registry) const {
    // Does nothing when the run keeps no codes.
    if (keptCodes != nullptr) keptCodes->reserveIn(kind, registry);
}

bool ExportState::admitLongCode(const std::string& longCode, const SectionRow& row) {
    // The first row with a case-folded long code is admitted; any later row with the same long
    // code is refused.
    if (seenLongCodes.admit(longCode, CodeHolder{sectionName(row.section()), row.number()}))
        return true;
    if (reporting()) {
        // The holder is present because admit refused the code only for finding it already held.
        const CodeHolder holder = *seenLongCodes.holder(longCode);
        const std::string text = "el código largo " + text::cp1252ToUtf8(longCode) + " ya es de " +
                                 holderText(holder, row) + ": la fila no entra en ASIGNOMT";
        // A subject listed once per course that teaches it repeats its long code in its own
        // section: an ordinary fact. A long code another section holds is worth a look.
        if (holder.section == sectionName(row.section())) {
            diagnostics_.inform(sectionName(row.section()), row.number(), text, "fila",
                                "código largo que ya es de otra fila, la fila no entra en "
                                "ASIGNOMT (una materia que se da en varios cursos)");
        } else {
            warn(row, text);
        }
    }
    // The row is refused whether or not a message was built.
    return false;
}

void ExportState::setCatalogueCode(const std::string& longCode, const std::string& code) {
    // try_emplace keeps the first code set for a long code; "Mat" and "MAT" share one entry.
    catalogueCodes_.try_emplace(text::foldCase1252(longCode), code);
}

std::string ExportState::catalogueCode(const std::string& longCode) const {
    const auto it = catalogueCodes_.find(text::foldCase1252(longCode));
    if (it != catalogueCodes_.end()) return it->second;
    // A long code the catalogue never took falls back to its first characters, e.g. "MATEMATICAS"
    // gives "MATE".
    return std::string(text::firstChars(longCode, kShortCodeWidth));
}

void ExportState::notify(const SectionRow& row, const std::string& text) {
    // A check turns the notice into a warning on the row; a plain run stores "SECTION, fila N:
    // text" for the run to show once it succeeds.
    if (checking_) {
        warn(row, text);
    } else {
        notices_.push_back(std::string(sectionName(row.section())) + ", fila " +
                           std::to_string(row.number()) + ": " + text);
    }
}

data::DbfWriter startTable(const ExportState& state, data::WorkTable table, TableStart start) {
    const auto file = data::tableFile(state.tablesFolder, table);
    if (start == TableStart::Create) {
        return data::DbfWriter(state.files, file, data::layoutOf(table).fields);
    }
    // Appending reopens the table an earlier step created, whose fields must match before any
    // value is written by index.
    data::DbfWriter writer = data::DbfWriter::appendTo(state.files, file);
    const auto expected = data::fieldsOf(table);
    const auto& held = writer.fields();
    bool same = held.size() == expected.size();
    // Field counts and then each name, in order, must match; a single difference stops the loop
    // with same false.
    for (std::size_t i = 0; same && i < held.size(); ++i) same = held[i].name == expected[i].name;
    if (!same) {
        // A mismatch is an internal error, since an earlier step of the same run created this
        // table.
        throw fileError(ErrorKind::Internal, platform::displayPath(file),
                        "la tabla no tiene los campos que la exportación escribe");
    }
    return writer;
}

void reportCutValue(const ExportState& state, const SectionRow& row, data::WorkTable table,
                    std::string_view field, int width, const std::string& value) {
    // When warnings are not kept, nothing is computed.
    if (!state.reporting()) return;
    // Shows what the field will keep: the first width characters with trailing blanks removed,
    // e.g. width 4 and "AB CDE" give "AB C".
    const std::string kept(
        text::trimTrailingBlanks(text::firstChars(value, static_cast<std::size_t>(width))));
    state.warn(row, std::string(field) + " de " + std::string(data::layoutOf(table).name) +
                        " guarda " + std::to_string(width) +
                        " caracteres: " + text::quoted(text::cp1252ToUtf8(value)) + " queda " +
                        text::quoted(text::cp1252ToUtf8(kept)));
}

std::unique_ptr<data::DbfTable> openBuiltTable(const ExportState& state, data::WorkTable table) {
    auto dbf =
        std::make_unique<data::DbfTable>(state.files, data::tableFile(state.tablesFolder, table));
    // Opened exclusively so that nothing else uses the built table while the step reads it.
    dbf->open(data::OpenMode::Exclusive);
    return dbf;
}

}  // namespace thq::exporter
