#include "import/result_check.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "base/paths.hpp"

namespace thq::importer {

namespace {

// What is read back at once.
constexpr std::size_t kPiece = std::size_t{1} << 20;
// Pieces read back and not yet parsed, at most: the writer waits for the parser beyond them.
constexpr std::size_t kPiecesAhead = 4;

constexpr const char* kNotKept = "los bytes del documento no se han conservado";

struct Piece {
    std::uint64_t offset = 0;
    std::string bytes;
};

}  // namespace

struct ResultCheck::State {
    State(const data::XmlOutline& document, const std::string& shown)
        : check(shown, "SALIDAS"),
          before(std::string_view(document.bytes).substr(0, document.childBegin)),
          between(std::string_view(document.bytes)
                      .substr(document.childEnd, document.rootEnd - document.childEnd)) {}

    // The parser's side: one thread at a time (the check's own thread while it runs, the
    // run's after it has ended).
    data::XmlStreamCheck check;
    std::string_view before;   // the document's bytes before its old SALIDAS, at 0
    std::string_view between;  // those after it up to the end tag, right after `before`
    bool mismatch = false;     // the bytes read back differ from `before` or `between`
    std::exception_ptr thrown;
    data::XmlStreamFacts facts;

    // The hand-over between the run and the check's thread.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Piece> pieces;        // read back, not yet parsed
    std::vector<std::string> spare;  // buffers to read into again
    bool ending = false;             // the last piece is in
    bool stopping = false;           // give up at once
    std::thread thread;

    bool failed() const { return mismatch || thrown != nullptr; }

    // Compares what the piece holds of the document's own bytes and parses it.
    void consume(std::uint64_t offset, std::string_view piece) {
        if (failed()) return;
        try {
            const std::uint64_t ends = offset + piece.size();
            for (const auto& [at, kept] : {std::pair<std::uint64_t, std::string_view>{0, before},
                                           {before.size(), between}}) {
                const std::uint64_t from = std::max(offset, at);
                const std::uint64_t to = std::min(ends, at + kept.size());
                if (from < to &&
                    piece.substr(from - offset, to - from) != kept.substr(from - at, to - from)) {
                    mismatch = true;
                    return;
                }
            }
            check.feed(piece);
        } catch (...) {
            thrown = std::current_exception();
        }
    }

    void conclude() {
        if (failed()) return;
        try {
            facts = check.finish();
        } catch (...) {
            thrown = std::current_exception();
        }
    }

    void run() {
        for (;;) {
            Piece piece;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stopping || ending || !pieces.empty(); });
                if (stopping) return;
                if (pieces.empty()) break;
                piece = std::move(pieces.front());
                pieces.pop_front();
            }
            changed.notify_all();
            consume(piece.offset, piece.bytes);
            std::lock_guard lock(mutex);
            spare.push_back(std::move(piece.bytes));
        }
        conclude();
    }
};

ResultCheck::ResultCheck(const data::XmlOutline& document, const platform::StagedFile& file,
                         std::string shown)
    : document_(document),
      file_(file),
      shown_(std::move(shown)),
      state_(std::make_unique<State>(document, shown_)) {
    try {
        state_->thread = std::thread([state = state_.get()] { state->run(); });
    } catch (const std::system_error&) {
        // No thread to be had: each piece is parsed as it is read.
    }
}

ResultCheck::~ResultCheck() {
    if (!state_->thread.joinable()) return;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->changed.notify_all();
    state_->thread.join();
}

void ResultCheck::fail(const std::string& why) const {
    throw Error(ErrorKind::Internal,
                fileMessage(shown_, "no se ha podido verificar el resultado (" + why +
                                        "): no se ha guardado, y el resultado anterior "
                                        "sigue como estaba"));
}

void ResultCheck::readBack(std::uint64_t size) {
    State& state = *state_;
    const bool threaded = state.thread.joinable();
    while (readUpTo_ < size) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size - readUpTo_, kPiece));
        std::string buffer;
        if (threaded) {
            std::unique_lock lock(state.mutex);
            state.changed.wait(lock, [&] { return state.pieces.size() < kPiecesAhead; });
            if (!state.spare.empty()) {
                buffer = std::move(state.spare.back());
                state.spare.pop_back();
            }
        } else if (!state.spare.empty()) {
            buffer = std::move(state.spare.back());
            state.spare.pop_back();
        }
        buffer.resize(n);
        if (file_.readAt(readUpTo_, buffer.data(), n) != n) {
            fail("el archivo es más corto que lo escrito");
        }
        if (threaded) {
            {
                std::lock_guard lock(state.mutex);
                state.pieces.push_back({readUpTo_, std::move(buffer)});
            }
            state.changed.notify_all();
        } else {
            state.consume(readUpTo_, buffer);
            state.spare.push_back(std::move(buffer));
        }
        readUpTo_ += n;
    }
}

void ResultCheck::finish(std::uint64_t written, std::size_t teachers) {
    State& state = *state_;
    readBack(file_.size());
    if (state.thread.joinable()) {
        {
            std::lock_guard lock(state.mutex);
            state.ending = true;
        }
        state.changed.notify_all();
        state.thread.join();
    } else {
        state.conclude();
    }

    const std::string_view after = std::string_view(document_.bytes).substr(document_.rootEnd);
    const std::uint64_t begin = state.before.size() + state.between.size();  // of the new SALIDAS
    const std::uint64_t end = begin + written;
    if (file_.size() != end + after.size()) fail("no tiene el tamaño escrito");
    if (state.thrown) std::rethrow_exception(state.thrown);
    if (state.mismatch) fail(kNotKept);
    // What follows the document element: its place is known only now.
    std::string buffer;
    for (std::size_t at = 0; at < after.size(); at += kPiece) {
        const std::size_t n = std::min(kPiece, after.size() - at);
        buffer.resize(n);
        if (file_.readAt(end + at, buffer.data(), n) != n) {
            fail("el archivo es más corto que lo escrito");
        }
        if (buffer != after.substr(at, n)) fail(kNotKept);
    }
    const data::XmlStreamFacts& facts = state.facts;
    if (!facts.problem.empty()) fail("no es un documento XML válido: " + facts.problem);

    // The new element is where it was written, and what it holds is what was written.
    const std::size_t unit = document_.layout.unitSize;
    const auto spells = [&](std::uint64_t at, std::string_view ascii) {
        std::string window(ascii.size() * unit, '\0');
        return file_.readAt(at, window.data(), window.size()) == window.size() &&
               data::spellsAt(window, document_.layout, 0, ascii);
    };
    if (written < 19 * unit || !spells(begin, "<SALIDAS>") ||
        !spells(end - 10 * unit, "</SALIDAS>"))
        fail("el nuevo <SALIDAS> no está donde se escribió");
    if (facts.rootName != document_.rootName)
        fail("el elemento raíz es <" + facts.rootName + ">, no <" + document_.rootName + ">");
    if (facts.namedChildren != 1 || facts.lastChildName != "SALIDAS" ||
        facts.lastChildInNamespace) {
        fail("el nuevo <SALIDAS> no es el único ni el último del elemento raíz");
    }
    std::vector<std::pair<std::string, std::size_t>> expected{{"ERROR", 1}};
    if (teachers > 0) expected.emplace_back("listasal", teachers);
    if (facts.lastChildContent != expected) {
        fail("el nuevo <SALIDAS> no tiene el bloque de estado y los " + std::to_string(teachers) +
             " bloques de profesor escritos");
    }
}

}  // namespace thq::importer
