# Resources embedded into the test executable, as TYPE ID FILE triples.
set(NOX_TEST_RESOURCES
  TEXTTYPE 901 ${CMAKE_CURRENT_LIST_DIR}/sys/data/text_resource.txt
  23 902 ${CMAKE_CURRENT_LIST_DIR}/sys/data/page_resource.htm)
