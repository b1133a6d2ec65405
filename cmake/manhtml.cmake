# jaratok_man_html(MANDOC PAGE LANG TITLE OUTPUT): writes the man page PAGE as
# HTML, made by mandoc, to OUTPUT, fit to read and to copy from:
# - the page says its language, LANG, and has its own title, TITLE;
# - the spaces of the examples are plain spaces, not mandoc's no-break ones,
#   so that a line copied from the page is what the program writes;
# - each section's anchor is its whole title, accented letters written
#   without accents (mandoc cuts it at the first one: #N for NÉV);
# - the roff comments po4a writes for translators stay out.
# Each is checked, and a page that fails one stops the build.
function(jaratok_man_html mandoc page lang title output)
  execute_process(COMMAND ${mandoc} -K utf-8 -Thtml ${page}
                  OUTPUT_VARIABLE _page COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "<html>" "<html lang=\"${lang}\">" _page "${_page}")
  string(REGEX REPLACE "<title>[^<]*</title>" "<title>${title}</title>" _page "${_page}")
  string(REPLACE "&#x00A0;" " " _page "${_page}")
  string(REGEX REPLACE "<!--[^>]*This file was generated with po4a[^>]*-->\n?" "" _page "${_page}")
  # The entities' semicolons would split CMake's lists.
  string(REPLACE ";" "@semicolon@" _page "${_page}")
  string(REGEX MATCHALL "<h1 class=\"Sh\" id=\"[^\"]*\"><a class=\"permalink\" href=\"#[^\"]*\">[^<]*</a>"
         _headings "${_page}")
  foreach(_heading IN LISTS _headings)
    string(REGEX MATCH "id=\"([^\"]*)\"><a class=\"permalink\" href=\"#[^\"]*\">([^<]*)</a>" _ "${_heading}")
    set(_old "${CMAKE_MATCH_1}")
    set(_new "${CMAKE_MATCH_2}")
    foreach(_letter A:C1 E:C9 I:CD O:D3 O:D6 O:150 U:DA U:DC U:170 a:E1 e:E9 i:ED o:F3 o:F6 o:151 u:FA u:FC u:171)
      string(REPLACE ":" ";" _letter "${_letter}")
      list(GET _letter 0 _ascii)
      list(GET _letter 1 _code)
      string(LENGTH "${_code}" _length)
      if(_length EQUAL 2)
        set(_code "00${_code}")
      else()
        set(_code "0${_code}")
      endif()
      string(REPLACE "&#x${_code}@semicolon@" "${_ascii}" _new "${_new}")
    endforeach()
    string(REGEX REPLACE "[ \n]+" "_" _new "${_new}")
    string(REPLACE "id=\"${_old}\"><a class=\"permalink\" href=\"#${_old}\">"
           "id=\"${_new}\"><a class=\"permalink\" href=\"#${_new}\">" _fixed "${_heading}")
    string(REPLACE "${_heading}" "${_fixed}" _page "${_page}")
  endforeach()
  string(REPLACE "@semicolon@" ";" _page "${_page}")
  if(NOT _page MATCHES "<html lang=\"${lang}\">")
    message(FATAL_ERROR "${output}: mandoc wrote no <html> tag to give the language")
  endif()
  string(FIND "${_page}" "<title>${title}</title>" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "${output}: no <title> to set")
  endif()
  string(REGEX MATCH "id=\"[^\"]*&|&#x00A0;|Translate the source file"
         _left "${_page}")
  if(_left)
    message(FATAL_ERROR "${output}: left in the page: ${_left}")
  endif()
  file(WRITE ${output} "${_page}")
endfunction()
