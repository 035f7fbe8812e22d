# Copies the sample library to <prefix>/Data, but only when there is no library there: an existing Data/ (or
# a link named Data, even a dangling one) is the user's and is never written into. Files of the checkout
# that are not part of the library (.gitattributes) stay behind.
set(library "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/Data")
if(EXISTS "${library}" OR IS_SYMLINK "${library}")
  message(STATUS "Kept the library as it is: ${library}")
else()
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}" TYPE DIRECTORY FILES "${QUILLMERE_SAMPLE_LIBRARY}"
       PATTERN ".git*" EXCLUDE)
endif()
