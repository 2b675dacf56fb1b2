# The signature resources, built from the sources in this folder by make_signatures.py:
# NOX_CRC_SET_FILE (resource TEXTTYPE 213) and NOX_KNOWN_PATHS_FILE (TEXTTYPE 216). Targets in
# other folders that embed them depend on nox_signatures.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(NOX_CRC_SET_FILE ${CMAKE_BINARY_DIR}/generated/crc_set.txt)
set(NOX_KNOWN_PATHS_FILE ${CMAKE_BINARY_DIR}/generated/known_paths.txt)
add_custom_command(OUTPUT ${NOX_CRC_SET_FILE} ${NOX_KNOWN_PATHS_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/make_signatures.py
          ${NOX_CRC_SET_FILE} ${NOX_KNOWN_PATHS_FILE}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_signatures.py ${CMAKE_CURRENT_LIST_DIR}/make_test_file.py
          ${CMAKE_CURRENT_LIST_DIR}/crc_values.txt ${CMAKE_CURRENT_LIST_DIR}/known_paths.txt
  COMMENT "Building the signature resources"
  VERBATIM)
add_custom_target(nox_signatures DEPENDS ${NOX_CRC_SET_FILE} ${NOX_KNOWN_PATHS_FILE})
