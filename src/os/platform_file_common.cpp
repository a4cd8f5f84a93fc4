// The error numbers' words, the same on every platform.
#include <cerrno>
#include <cstring>
#include <string>

#include "os/platform_file.hpp"

namespace thq::platform {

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

}  // namespace thq::platform
