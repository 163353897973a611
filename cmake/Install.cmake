# cmake --install: the program folder PREFIX/lib/pelora holds pelora,
# pelora-tool, the libraries the program loads by name, the help pages, the
# home link and the tips, as in the build. PREFIX/bin holds symbolic links to
# the two programs; both find their folder through /proc/self/exe, which
# resolves the link. A desktop entry and the icons go to the XDG folders.
# Nothing installed points into the build tree: the libraries beside the
# program are opened by full path and the programs carry no RPATH.
set(PELORA_PROGRAM_FOLDER lib/pelora)

install(TARGETS pelora pelora-tool RUNTIME DESTINATION ${PELORA_PROGRAM_FOLDER})
foreach(library Revolo tip Mavrel pondel Capture)
  if(TARGET ${library})
    install(TARGETS ${library} LIBRARY DESTINATION ${PELORA_PROGRAM_FOLDER})
  endif()
endforeach()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/help DESTINATION ${PELORA_PROGRAM_FOLDER})
install(FILES ${CMAKE_SOURCE_DIR}/resources/home.url ${CMAKE_SOURCE_DIR}/plugins/tip/tips.txt
        DESTINATION ${PELORA_PROGRAM_FOLDER})
install(DIRECTORY ${CMAKE_BINARY_DIR}/viewer/icons/ DESTINATION share/icons/hicolor)

# The links and the desktop entry name the prefix given to cmake --install.
install(CODE [[
  set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  file(MAKE_DIRECTORY "${root}/bin" "${root}/share/applications")
  foreach(program pelora pelora-tool)
    file(REMOVE "${root}/bin/${program}")
    file(CREATE_LINK "../lib/pelora/${program}" "${root}/bin/${program}" SYMBOLIC)
    message(STATUS "Installing: ${root}/bin/${program} -> ../lib/pelora/${program}")
  endforeach()
  # Exec quotes the program; '"', '`', '$' and '\' are escaped inside the
  # quotes, and the escaping backslash itself is doubled as a string value.
  set(program "${CMAKE_INSTALL_PREFIX}/bin/pelora")
  string(REPLACE "\\" "\\\\\\\\" program "${program}")
  foreach(special "\"" "`" "$")
    string(REPLACE "${special}" "\\\\${special}" program "${program}")
  endforeach()
  string(REPLACE "%" "%%" program "${program}")
  file(WRITE "${root}/share/applications/pelora.desktop"
"[Desktop Entry]
Type=Application
Name=Pelora
GenericName=Image Viewer
Comment=Browse and view images
Icon=pelora
Terminal=false
Categories=Graphics;Viewer;
Exec=\"${program}\" %f
MimeType=image/jpeg;image/png;image/gif;image/bmp;image/tiff;image/x-tga;image/vnd.zbrush.pcx;image/vnd.microsoft.icon;image/x-win-bitmap;application/x-navi-animation;image/vnd.adobe.photoshop;image/x-sun-raster;image/x-sgi;image/x-photo-cd;image/x-xbitmap;image/x-portable-anymap;image/x-portable-bitmap;image/x-portable-graymap;image/x-portable-pixmap;image/wmf;image/emf;
")
  message(STATUS "Installing: ${root}/share/applications/pelora.desktop")
]])
