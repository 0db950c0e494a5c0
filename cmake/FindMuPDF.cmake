# Finds MuPDF as Debian's libmupdf-dev ships it: two static archives
# (libmupdf.a and libmupdf-third.a) and a pkg-config file that names
# neither HarfBuzz nor FreeType for a static link. The archives were built
# against the system's libraries listed below, which are linked shared.
#
# Defines MuPDF_FOUND and the imported target MuPDF::MuPDF.

find_path(MuPDF_INCLUDE_DIR mupdf/fitz.h)
find_library(MuPDF_LIBRARY NAMES libmupdf.a mupdf)
find_library(MuPDF_THIRD_LIBRARY NAMES libmupdf-third.a mupdf-third)

set(mupdf_system_names mujs gumbo openjp2 jbig2dec jpeg freetype harfbuzz z m)
set(mupdf_system_libraries "")
set(mupdf_missing "")
foreach(name IN LISTS mupdf_system_names)
  find_library(MuPDF_SYSTEM_${name} NAMES ${name})
  if(MuPDF_SYSTEM_${name})
    list(APPEND mupdf_system_libraries ${MuPDF_SYSTEM_${name}})
  else()
    list(APPEND mupdf_missing MuPDF_SYSTEM_${name})
  endif()
endforeach()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(MuPDF
  REQUIRED_VARS MuPDF_LIBRARY MuPDF_THIRD_LIBRARY MuPDF_INCLUDE_DIR ${mupdf_missing}
  REASON_FAILURE_MESSAGE "install libmupdf-dev and the libraries it was built against (scripts/setup)")

if(MuPDF_FOUND AND NOT TARGET MuPDF::MuPDF)
  add_library(MuPDF::MuPDF STATIC IMPORTED)
  set_target_properties(MuPDF::MuPDF PROPERTIES
    IMPORTED_LOCATION ${MuPDF_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${MuPDF_INCLUDE_DIR}
    INTERFACE_LINK_LIBRARIES "${MuPDF_THIRD_LIBRARY};${mupdf_system_libraries}")
endif()
mark_as_advanced(MuPDF_INCLUDE_DIR MuPDF_LIBRARY MuPDF_THIRD_LIBRARY)
