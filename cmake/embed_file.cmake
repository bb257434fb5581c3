# Writes the bytes of the file IN into the C++ source OUT as an array
# NAME of unsigned char and its size NAME_size, so that a data file (the
# built-in evaluation network) becomes part of the program. Run by
# `cmake -DIN=... -DOUT=... -DNAME=... -P embed_file.cmake`.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" body "${body}")
file(WRITE "${OUT}.part"
  "// Made at build time from ${IN}; not to be edited.\n"
  "#include <cstddef>\n\n"
  "extern const unsigned char ${NAME}[];\n"
  "extern const std::size_t ${NAME}_size;\n"
  "alignas(64) const unsigned char ${NAME}[] = {\n${body}};\n"
  "const std::size_t ${NAME}_size = ${size};\n")
file(RENAME "${OUT}.part" "${OUT}")
