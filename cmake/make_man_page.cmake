# Writes the manual page transhoralis(1) from the program's own --help and --version, so the
# page and the help never differ.  cmake -DPROGRAM=... -DOUTPUT=... -DDOCDIR=... -P make_man_page.cmake
execute_process(COMMAND "${PROGRAM}" --help OUTPUT_VARIABLE help RESULT_VARIABLE help_result)
execute_process(COMMAND "${PROGRAM}" --version OUTPUT_VARIABLE version
                RESULT_VARIABLE version_result OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT help_result EQUAL 0 OR NOT version_result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help or --version failed")
endif()
string(REGEX REPLACE ".* " "" number "${version}")

# roff: a backslash is \e, a hyphen in an option is \-, a line may not begin with . or '.
string(REPLACE "\\" "\\e" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
# The first line ("Uso:") becomes the section's title.
string(REGEX REPLACE "^Uso:\n" "" help "${help}")

file(WRITE "${OUTPUT}" ".TH TRANSHORALIS 1 \"\" \"transhoralis ${number}\" \"Órdenes de usuario\"
.SH NOMBRE
transhoralis \\- pasa los datos de un centro entre un documento XML de Quelva y las tablas de
trabajo del programa de horarios
.SH USO
.nf
${help}.fi
.SH VÉASE TAMBIÉN
TransHoralisQuelva, la ventana de las mismas órdenes. ${DOCDIR}/README.md lo
describe todo con detalle.
")
# Debian's manual pages are compressed.
file(ARCHIVE_CREATE OUTPUT "${OUTPUT}.gz" PATHS "${OUTPUT}" FORMAT raw COMPRESSION GZip)
