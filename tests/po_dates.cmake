# cmake -DPO=... -P po_dates.cmake
# Fails unless the translation was revised no earlier than the template it
# translates was made: a PO-Revision-Date before the POT-Creation-Date means
# that the header was not kept up as the translation was.
file(STRINGS "${PO}" _pot REGEX "^\"POT-Creation-Date: ")
file(STRINGS "${PO}" _rev REGEX "^\"PO-Revision-Date: ")
string(REGEX REPLACE "^\"[^:]*: ([^\\]*).*" "\\1" _pot "${_pot}")
string(REGEX REPLACE "^\"[^:]*: ([^\\]*).*" "\\1" _rev "${_rev}")
if(NOT _pot OR NOT _rev)
  message(FATAL_ERROR "${PO}: no POT-Creation-Date or PO-Revision-Date")
endif()
if(_rev STRLESS _pot)
  message(FATAL_ERROR "${PO}: PO-Revision-Date ${_rev} is earlier than POT-Creation-Date ${_pot}")
endif()
