# Sourced by the scripts that install Debian packages. th_install_packages NAME PACKAGE...
# installs the packages that are missing, through sudo when not root, with one line per step;
# apt-get's and the packages' own output (byte-compilation warnings included) goes to a log,
# whose path is printed, with its last lines, when a step fails.
th_install_packages() {
  local name="$1"
  shift
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    echo "== Paquetes de Debian ($name): ya instalados"
    return 0
  fi
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  # A fresh file of its own (mktemp), never one someone else could have put in /tmp first.
  local log="${TH_INSTALL_LOG:-}"
  if [ -z "$log" ]; then
    log="$(mktemp "${TMPDIR:-/tmp}/transhoralis-paquetes-$name.XXXXXX")"
  else
    : >"$log"
  fi
  echo "== Paquetes de Debian ($name): registro en $log"
  echo "   Actualizando la lista de paquetes (apt-get update)"
  if ! $sudo apt-get update >>"$log" 2>&1; then
    th_install_failed "$log" "apt-get update"
    return 1
  fi
  echo "   Instalando ${#missing[@]} paquetes: ${missing[*]}"
  if ! DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends \
    "${missing[@]}" >>"$log" 2>&1 </dev/null; then
    th_install_failed "$log" "apt-get install"
    return 1
  fi
  echo "   Instalados"
}

th_install_failed() {
  local log="$1" step="$2"
  {
    echo "Error: ha fallado $step. Últimas líneas de $log:"
    tail -n 15 "$log" | sed 's/^/   | /'
    echo "El registro completo está en $log"
  } >&2
}
