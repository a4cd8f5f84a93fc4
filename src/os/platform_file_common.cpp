// The parts of the file adapter that are the same on every platform.
#include "os/platform_file_common.hpp"

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <utility>

#include "os/platform_file.hpp"
#include "os/reserved_names.hpp"

namespace thq::platform {
namespace {

constexpr std::string_view kTemporaryPrefix = data::kReservedPrefix;
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kTemporaryDigits = 10;
constexpr std::string_view kTemporaryAlphabet = "0123456789abcdefghijklmnopqrstuvwxyz";

}  // namespace

namespace detail {

std::string temporaryFileName() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    std::string name(kTemporaryPrefix);
    for (std::size_t i = 0; i < kTemporaryDigits; ++i)
        name += kTemporaryAlphabet[generator() % kTemporaryAlphabet.size()];
    name += kTemporarySuffix;
    return name;
}

}  // namespace detail

File::~File() { close(); }

File::File(File&& other) noexcept
    : path_(std::move(other.path_)), native_(std::exchange(other.native_, -1)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        path_ = std::move(other.path_);
        native_ = std::exchange(other.native_, -1);
    }
    return *this;
}

StagedFile::StagedFile(const std::filesystem::path& target, std::string_view bytes)
    : StagedFile(target) {
    append(bytes);
    finish();
}

namespace {

// The error numbers a file operation meets, in Spanish: one table for every platform's C
// library (a number some system lacks is left out there).
struct ErrnoWords {
    int error;
    const char* words;
};

constexpr ErrnoWords kErrnoWords[] = {
    {ENOENT, "no existe el archivo o la carpeta"},
    {EACCES, "permiso denegado"},
    {EPERM, "operación no permitida"},
    {EROFS, "el sistema de archivos es de solo lectura"},
    {ENOSPC, "no queda espacio en el disco"},
#ifdef EDQUOT
    {EDQUOT, "se ha superado la cuota de disco"},
#endif
    {EBUSY, "está en uso"},
#ifdef ETXTBSY
    {ETXTBSY, "está en uso"},
#endif
    {EIO, "error de entrada/salida"},
    {EMFILE, "hay demasiados archivos abiertos"},
    {ENFILE, "hay demasiados archivos abiertos"},
    {ENAMETOOLONG, "el nombre es demasiado largo"},
    {ENOTDIR, "una parte de la ruta no es una carpeta"},
    {EISDIR, "es una carpeta"},
    {EEXIST, "ya existe"},
    {ENOTEMPTY, "la carpeta no está vacía"},
    {EXDEV, "no se puede mover a otro disco o sistema de archivos"},
#ifdef ELOOP
    {ELOOP, "la ruta tiene demasiados enlaces simbólicos"},
#endif
    {EFBIG, "el archivo es demasiado grande"},
    {ENOMEM, "no queda memoria suficiente"},
    {EINVAL, "argumento no válido"},
    {ENXIO, "el dispositivo no está disponible"},
    {ENODEV, "el dispositivo no está disponible"},
    {EAGAIN, "el recurso no está disponible ahora"},
    {ENOLCK, "no quedan bloqueos disponibles"},
#ifdef ESTALE
    {ESTALE, "el archivo ya no existe en el servidor"},
#endif
#ifdef ETIMEDOUT
    {ETIMEDOUT, "se agotó el tiempo de espera"},
#endif
    {EPIPE, "el otro extremo de la tubería se ha cerrado"},
};

}  // namespace

std::string errnoText(int error) {
    for (const auto& known : kErrnoWords) {
        if (known.error == error) return known.words;
    }
    // Anything rarer in the system's own words (those of the user's language where the
    // system has them), with its number, which is what a search for it needs.
    const char* text = std::strerror(error);
    if (text == nullptr || *text == '\0') return "error " + std::to_string(error);
    return std::string(text) + " (error " + std::to_string(error) + ")";
}

void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
    StagedFile(target, bytes).commit();
}

bool isTemporaryFileName(std::string_view name) {
    if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) return false;
    const std::string_view middle = name.substr(
        kTemporaryPrefix.size(), name.size() - kTemporaryPrefix.size() - kTemporarySuffix.size());
    if (middle.size() != kTemporaryDigits) return false;
    for (const char c : middle) {
        if (kTemporaryAlphabet.find(c) == std::string_view::npos) return false;
    }
    return true;
}

}  // namespace thq::platform
