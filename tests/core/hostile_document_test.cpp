// Hostile documents given to the export and the import: the run ends with the refusal and
// nothing is written, neither in the work folder nor beside the document.
#include <gtest/gtest.h>
#include <libxml/xmlmemory.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "dbase/dbf_writer.hpp"
#include "demo_soluc/demo_solution.hpp"
#include "export/export_run.hpp"
#include "import/import_run.hpp"
#include "os/platform_file.hpp"
#include "test_support.hpp"
#include "workfolder/table_layouts.hpp"
#include "xml/xml_document.hpp"

namespace thq::test {
namespace {

namespace fs = std::filesystem;
using data::WorkTable;

std::string entityBomb() {
    std::string s = "<!DOCTYPE SERVICIO [\n<!ENTITY l0 \"ja\">\n";
    for (int i = 1; i <= 10; ++i) {
        s += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) s += "&l" + std::to_string(i - 1) + ";";
        s += "\">\n";
    }
    return s +
           "]>\n<SERVICIO><SALIDAS><listasal "
           "seq='PROFESORES'>&l10;</listasal></SALIDAS></SERVICIO>";
}

std::string deepDocument() {
    std::string s = "<SERVICIO><SALIDAS>";
    for (int i = 0; i < 100000; ++i) s += "<listasal>";
    return s;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

TEST(HostileDocument, ExportAndImportEndWithTheRefusalAndWriteNothing) {
    TempDir dir;
    const fs::path work = dir / "HTEMP";
    const fs::path documents = dir / "quelva";
    fs::create_directories(work);
    fs::create_directories(documents);
    ASSERT_EQ(exporter::runExport(sourceDir() / "samples" / "ies-sierra-de-la-vega.xml", work),
              exporter::ExportOutcome::Completed);
    data::DbfWriter(disk(), data::tableFile(work, WorkTable::Soluc),
                    data::layoutOf(WorkTable::Soluc).fields)
        .close();

    struct Case {
        const char* kind;
        std::string bytes;
        std::uint64_t sparseSize;  // when not 0, the file is stretched to this size
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {"entity bomb", entityBomb(), 0,
         "el documento declara entidades (<!ENTITY ...>), que no se admiten"},
        {"deep nesting", deepDocument(), 0, "el documento anida elementos a más de 256 niveles"},
        {"16 GB document", "<SERVICIO>", 16ull << 30,
         "el documento ocupa 16384 MB, más que el límite de 64 MB (opción --max-document-size)"},
        // A file padded after a crash: the parser takes a NUL for the end of the document.
        {"NUL bytes after the root", "<SERVICIO><SALIDAS/></SERVICIO>\n" + std::string(5000, '\0'),
         0,
         "el documento XML no es válido (línea 2, columna 1): hay contenido después del final "
         "del elemento raíz"},
        {"NUL bytes after a comment after the root, in UTF-16",
         std::string("\xFF\xFE<\0S\0/\0>\0<\0!\0-\0-\0x\0-\0-\0>\0", 26) + std::string(5000, '\0'),
         0,
         "el documento XML no es válido (línea 1, columna 13): hay contenido después del final "
         "del elemento raíz"},
        {"two SALIDAS", "<SERVICIO><SALIDAS/><X/><SALIDAS></SALIDAS></SERVICIO>", 0,
         "el elemento raíz <SERVICIO> tiene 2 elementos <SALIDAS>: un documento solo puede "
         "tener uno"},
    };
    const auto before = snapshotFolder(work);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const fs::path document = documents / "hostil.xml";
        writeFile(document, c.bytes);
        if (c.sparseSize != 0) fs::resize_file(document, c.sparseSize);
        const std::string expected = document.string() + ": " + c.refusal;

        EXPECT_EQ(errorOf([&] { exporter::runExport(document, work); }), expected);
        EXPECT_EQ(snapshotFolder(work), before);
        Findings findings;
        exporter::checkDocument(document, findings);
        ASSERT_EQ(findings.list().size(), 1u);
        EXPECT_EQ(findings.list()[0].severity, Severity::Error);
        EXPECT_EQ(findings.list()[0].text, expected);
        EXPECT_EQ(errorOf([&] { importer::runImport(document, work); }), expected);
        EXPECT_EQ(snapshotFolder(work), before);
        EXPECT_EQ(namesIn(documents), std::vector<std::string>{"hostil.xml"});
    }
}

// Inputs the import fuzz target found (fuzz/corpus/fuzz_import_soluc): the import either
// writes a result that reads back or ends with thq::Error and no result, never a broken
// document or a leak (the ASan build checks leaks at exit).
TEST(HostileSolution, FoundInputsEndInAReadableResultOrAnErrorWithoutResult) {
    const std::vector<std::string> found = {
        "control_character_in_text.dbf",  // "D\a\0E" in TAREA: would have written "\a"
    };
    TempDir dir;
    const fs::path work = dir / "HTEMP";
    fs::create_directories(work);
    const fs::path document = dir / "escuela.xml";
    fs::copy_file(sourceDir() / "samples" / "ies-sierra-de-la-vega.xml", document);
    ASSERT_EQ(exporter::runExport(document, work), exporter::ExportOutcome::Completed);
    for (const auto& name : found) {
        SCOPED_TRACE(name);
        fs::copy_file(sourceDir() / "fuzz" / "corpus" / "fuzz_import_soluc" / name,
                      data::tableFile(work, WorkTable::Soluc),
                      fs::copy_options::overwrite_existing);
        const fs::path result = importer::resultPathFor(document);
        fs::remove(result);
        const std::string error = errorOf([&] { importer::runImport(document, work); });
        if (error.empty()) {
            EXPECT_NO_THROW(data::XmlDocument::load(result));
        } else {
            EXPECT_FALSE(fs::exists(result)) << error;
        }
    }
}

// A table text that XML cannot carry stops the import saying which table, record and item
// hold it.
TEST(HostileSolution, AControlCharacterIsPlaced) {
    TempDir dir;
    const fs::path work = dir / "HTEMP";
    fs::create_directories(work);
    const fs::path document = dir / "escuela.xml";
    fs::copy_file(sourceDir() / "samples" / "ies-sierra-de-la-vega.xml", document);
    ASSERT_EQ(exporter::runExport(document, work), exporter::ExportOutcome::Completed);
    const fs::path soluc = data::tableFile(work, WorkTable::Soluc);
    const fs::path teachers = data::tableFile(work, WorkTable::Proft);
    const std::string teachersIntact = readFile(teachers);
    struct Case {
        const char* where;
        std::function<void()> put;
        std::string place;  // how the detail starts
        std::string item;
    };
    const std::vector<Case> cases = {
        {"a lesson's activity",
         [&] {
             fs::copy_file(sourceDir() / "fuzz" / "corpus" / "fuzz_import_soluc" /
                               "control_character_in_text.dbf",
                           soluc, fs::copy_options::overwrite_existing);
         },
         "lección del registro ", "de SOLUC, dato X_ACTIVIDAD: '"},
        {"a teacher's employee code",
         [&] {
             demo::writeDemoSolution(disk(), work);
             writeFile(teachers, teachersIntact);
             putInFirstRecord(teachers, "X_EMPLEADO", "E\x1b[2J");
         },
         "profesor del registro 1 de PROFT", ", dato X_EMPLEADO: 'E\\x1B[2J'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        c.put();
        try {
            importer::runImport(document, work);
            ADD_FAILURE() << "a control character reached the result";
        } catch (const Error& error) {
            EXPECT_NE(error.detail().find(c.item), std::string::npos) << error.detail();
            EXPECT_EQ(error.detail().rfind(c.place, 0), 0u) << error.detail();
        }
        EXPECT_FALSE(fs::exists(importer::resultPathFor(document)));
    }
}

// Documents the import cannot use are refused for what they are, whatever else they hold.
TEST(HostileDocument, TheImportNamesWhatIsWrongWithTheDocument) {
    TempDir dir;
    const fs::path work = dir / "HTEMP";
    fs::create_directories(work);
    ASSERT_EQ(exporter::runExport(sourceDir() / "samples" / "ies-sierra-de-la-vega.xml", work),
              exporter::ExportOutcome::Completed);
    demo::writeDemoSolution(disk(), work);
    struct Case {
        const char* kind;
        fs::path document;
        std::string bytes;  // written to `document` when not empty
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {"an empty root", dir / "vacio.xml", "<SERVICIO/>",
         "el elemento raíz <SERVICIO> no tiene elemento <SALIDAS>"},
        {"a root without SALIDAS", dir / "sin.xml", "<SERVICIO><OTRO/></SERVICIO>",
         "el elemento raíz <SERVICIO> no tiene elemento <SALIDAS>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        if (!c.bytes.empty()) writeFile(c.document, c.bytes);
        EXPECT_EQ(errorOf([&] { importer::runImport(c.document, work); }),
                  platform::displayPath(c.document) + ": " + c.refusal);
        EXPECT_FALSE(fs::exists(importer::resultPathFor(c.document)));
    }
}

// libxml2's allocations fail from the n-th one on while this lives: a machine whose memory
// has run out. (Memory that C++ allocates fails as std::bad_alloc, tested elsewhere.) What
// libxml2 allocated meanwhile and never freed (it loses a few blocks on some of these paths)
// is freed when this ends, so that the leak check sees only this program's own leaks.
class LibraryMemoryRunsOut {
public:
    explicit LibraryMemoryRunsOut(std::size_t allocations) {
        xmlMemGet(&free_, &malloc_, &realloc_, &strdup_);
        left() = allocations;
        live().clear();
        xmlMemSetup(release, allocate, reallocate, duplicate);
    }
    ~LibraryMemoryRunsOut() {
        xmlMemSetup(free_, malloc_, realloc_, strdup_);
        for (void* memory : live()) std::free(memory);
        live().clear();
    }
    LibraryMemoryRunsOut(const LibraryMemoryRunsOut&) = delete;
    LibraryMemoryRunsOut& operator=(const LibraryMemoryRunsOut&) = delete;

    // Allocations not yet made of those allowed.
    static std::size_t& left() {
        static std::size_t allowed = 0;
        return allowed;
    }

private:
    static std::set<void*>& live() {
        static std::set<void*> blocks;
        return blocks;
    }
    static bool take() {
        if (left() == 0) return false;
        --left();
        return true;
    }
    static void* track(void* memory) {
        if (memory != nullptr) live().insert(memory);
        return memory;
    }
    static void release(void* memory) {
        live().erase(memory);
        std::free(memory);
    }
    static void* allocate(std::size_t size) { return take() ? track(std::malloc(size)) : nullptr; }
    static void* reallocate(void* memory, std::size_t size) {
        if (!take()) return nullptr;
        // A block from before stays untracked: it belongs to whatever made it.
        const bool ours = memory == nullptr || live().erase(memory) > 0;
        void* moved = std::realloc(memory, size);
        if (moved == nullptr && ours && memory != nullptr) live().insert(memory);
        return ours ? track(moved) : moved;
    }
    static char* duplicate(const char* text) {
        return take() ? static_cast<char*>(track(::strdup(text))) : nullptr;
    }

    xmlFreeFunc free_ = nullptr;
    xmlMallocFunc malloc_ = nullptr;
    xmlReallocFunc realloc_ = nullptr;
    xmlStrdupFunc strdup_ = nullptr;
};

// Wherever memory runs out while a document is read or a result composed, the run says so in
// Spanish and nothing of the library reaches the user: never a document "without a root" or
// "that cannot be copied", and no result.
TEST(HostileDocument, MemoryRunningOutSaysSo) {
    TempDir dir;
    const fs::path work = dir / "HTEMP";
    fs::create_directories(work);
    const fs::path document = dir / "escuela.xml";
    fs::copy_file(sourceDir() / "samples" / "ies-sierra-de-la-vega.xml", document);
    ASSERT_EQ(exporter::runExport(document, work), exporter::ExportOutcome::Completed);
    demo::writeDemoSolution(disk(), work);
    const auto tables = snapshotFolder(work);
    const fs::path result = importer::resultPathFor(document);
    // How many allocations reading the document takes, and a whole run.
    const auto allocationsOf = [](const std::function<void()>& action) {
        LibraryMemoryRunsOut plenty(SIZE_MAX);
        action();
        return SIZE_MAX - LibraryMemoryRunsOut::left();
    };
    const std::size_t reading = allocationsOf([&] { data::XmlDocument::load(document); });
    struct Run {
        const char* command;
        std::function<void()> run;
        bool readingOnly;  // memory runs out only while the document is read
    };
    // (The export's XPath queries are left out: libxml2 2.9 itself frees a block twice when
    // an allocation fails in some of them.)
    const std::vector<Run> runs = {
        {"export", [&] { exporter::runExport(document, work); }, true},
        {"import", [&] { importer::runImport(document, work); }, false},
    };
    for (const auto& run : runs) {
        const std::size_t needed = run.readingOnly ? reading : allocationsOf(run.run);
        ASSERT_GT(needed, 0u);
        std::vector<std::size_t> points;
        for (std::size_t n = 0; n < needed; n += std::max<std::size_t>(1, needed / 60)) {
            points.push_back(n);
        }
        points.push_back(needed - 1);
        for (const std::size_t n : points) {
            SCOPED_TRACE(std::string(run.command) + " with " + std::to_string(n) + " of " +
                         std::to_string(needed) + " allocations");
            fs::remove(result);
            testing::internal::CaptureStderr();
            std::string error;
            {
                LibraryMemoryRunsOut scarce(n);
                error = errorOf(run.run);
            }
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            // (An allocation the library can do without changes nothing: the run completes
            // with the same tables.)
            if (!error.empty()) {
                EXPECT_EQ(error.rfind("No hay memoria suficiente para ", 0), 0u) << error;
                EXPECT_FALSE(fs::exists(result));
            }
            EXPECT_EQ(snapshotFolder(work), tables);
        }
    }
}

}  // namespace
}  // namespace thq::test
