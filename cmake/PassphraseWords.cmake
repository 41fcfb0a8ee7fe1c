# The passphrase generator's words: the EFF's large list as Debian's diceware package ships it
# (one "11111<TAB>abacus" line a word), turned into a source file at configure time. The list is
# data from a package, never copied into the repository; a Windows build made here takes the same
# file from the build machine.
set(TARVOK_WORD_LIST_COUNT 7776)

find_file(TARVOK_WORD_LIST wordlist_en_eff.txt
  PATHS /usr/lib/python3/dist-packages/diceware/wordlists /usr/share/diceware
  DOC "The EFF large word list (Debian's diceware package)"
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT TARVOK_WORD_LIST)
  message(FATAL_ERROR "the EFF word list (wordlist_en_eff.txt) is missing: install diceware "
    "(scripts/install-deps.sh)")
endif()

# Writes OUTPUT from the list, refusing a list that is not the one the generator's strength
# figures count on: any other count, or a line that is not dice numbers and a plain word.
function(tarvok_passphrase_words OUTPUT)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TARVOK_WORD_LIST})
  file(STRINGS ${TARVOK_WORD_LIST} lines)
  set(TARVOK_WORDS "")
  set(count 0)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[1-6][1-6][1-6][1-6][1-6]\t([a-z][a-z-]*[a-z])$")
      message(FATAL_ERROR "${TARVOK_WORD_LIST}: not a line of the EFF large list: '${line}'")
    endif()
    string(APPEND TARVOK_WORDS "    \"${CMAKE_MATCH_1}\",\n")
    math(EXPR count "${count} + 1")
  endforeach()
  if(NOT count EQUAL TARVOK_WORD_LIST_COUNT)
    message(FATAL_ERROR "${TARVOK_WORD_LIST}: ${count} words, not the EFF large list's "
      "${TARVOK_WORD_LIST_COUNT}")
  endif()
  set(TARVOK_WORD_COUNT ${count})
  get_filename_component(TARVOK_WORD_LIST_NAME ${TARVOK_WORD_LIST} NAME)
  configure_file(${PROJECT_SOURCE_DIR}/src/common/PassphraseWords.cpp.in ${OUTPUT} @ONLY)
endfunction()
