# Builds the package target in BUILD_DIR and checks the archive PACKAGE (.zip or .tar.gz): exactly
# the expected files under one top folder, texts with the platform's line ends, stripped programs
# built for PLATFORM's processor (and, on Windows, the launcher a GUI program, the check a console
# program, both carrying the manifest they need), the launcher within 32 KiB. On Linux also:
# programs that need no C library newer than GLIBC and carry no .comment section, man pages that
# render without a warning, the users' part of the README, the tarball's own README (and that man
# finds its pages with its bin on PATH), the example desktop entry, the Debian copyright and
# changelog, and the .deb's files and fields (MAINTAINER among them).
# Windows programs are signed by the certificate SIGNED_BY names, or not signed where it is not given.
#   cmake -DBUILD_DIR=... -DPACKAGE=vgalaunch-1.0.0-windows-x86 -DPLATFORM=windows-x86 -DVERSION=1.0.0
#     -DGLIBC=2.34 -DMAINTAINER="Name <address>" [-DSIGNED_BY=certificate.pem] -P check_package.cmake

# The policies of today: a quoted "crlf" is a word, never the variable of that name.
cmake_minimum_required(VERSION 3.25)

function(fail message)
  message(FATAL_ERROR "package check: ${message}")
endfunction()

# The little-endian number of SIZE bytes at OFFSET in FILE.
function(read_number file offset size out)
  file(READ ${file} hex OFFSET ${offset} LIMIT ${size} HEX)
  set(value "")
  string(LENGTH "${hex}" length)
  while(length GREATER 0)
    math(EXPR length "${length} - 2")
    string(SUBSTRING "${hex}" ${length} 2 byte)
    string(APPEND value ${byte})
  endwhile()
  math(EXPR value "0x0${value}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

# Every line of FILE ends in CRLF (STYLE crlf) or in a bare LF (STYLE lf). Read as bytes: a text
# read drops carriage returns.
function(expect_line_ends file style)
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "(..)" "\\1 " bytes "${hex}")
  string(REGEX MATCHALL "0d 0a " crlf "${bytes}")
  string(REPLACE "0d 0a " "" rest "${bytes}")
  string(REGEX MATCHALL "0[ad] " bare "${rest}")
  list(LENGTH crlf crlf_count)
  list(LENGTH bare bare_count)
  if(style STREQUAL "crlf" AND (crlf_count EQUAL 0 OR NOT bare_count EQUAL 0))
    fail("${file}: ${crlf_count} CRLF and ${bare_count} bare line ends; expected CRLF only")
  elseif(style STREQUAL "lf" AND NOT crlf_count EQUAL 0)
    fail("${file}: ${crlf_count} CRLF line ends; expected LF only")
  endif()
endfunction()

# A PE file for MACHINE (0x14c i386, 0x8664 x86_64) with SUBSYSTEM (2 GUI, 3 console), stripped:
# its COFF header points to no symbol table.
function(expect_pe file machine subsystem)
  file(READ ${file} magic LIMIT 2 HEX)
  if(NOT magic STREQUAL "4d5a")
    fail("${file} is no Windows program")
  endif()
  read_number(${file} 60 4 header)
  read_number(${file} ${header} 4 signature)
  math(EXPR at "${header} + 4")
  read_number(${file} ${at} 2 found_machine)
  math(EXPR at "${header} + 24 + 68")
  read_number(${file} ${at} 2 found_subsystem)
  math(EXPR machine "${machine}")
  if(NOT signature EQUAL 17744 OR NOT found_machine EQUAL machine OR NOT found_subsystem EQUAL subsystem)
    fail("${file}: machine ${found_machine}, subsystem ${found_subsystem}; expected ${machine}, ${subsystem}")
  endif()
  math(EXPR at "${header} + 4 + 12")
  read_number(${file} ${at} 4 symbols)
  if(NOT symbols EQUAL 0)
    fail("${file} is not stripped")
  endif()
endfunction()

# The manifest that FILE carries as its resource 1 of type 24 (RT_MANIFEST), the one Windows reads
# when it starts the program, into OUT: the PE resource tree walked from the resource data
# directory to the data entry, whose address is turned into a file offset through the section
# that holds it.
function(read_manifest file out)
  read_number(${file} 60 4 header)
  math(EXPR at "${header} + 6")
  read_number(${file} ${at} 2 sections)
  math(EXPR at "${header} + 20")
  read_number(${file} ${at} 2 optional_size)
  math(EXPR optional "${header} + 24")
  read_number(${file} ${optional} 2 magic)
  # The data directories follow 96 bytes of PE32 fields, or 112 of PE32+; the resources are third.
  if(magic EQUAL 0x20b)
    math(EXPR at "${optional} + 112 + 16")
  else()
    math(EXPR at "${optional} + 96 + 16")
  endif()
  read_number(${file} ${at} 4 resources)
  set(base "")
  math(EXPR last "${sections} - 1")
  foreach(index RANGE ${last})
    math(EXPR section "${optional} + ${optional_size} + ${index} * 40")
    math(EXPR at "${section} + 8")
    read_number(${file} ${at} 4 virtual_size)
    math(EXPR at "${section} + 12")
    read_number(${file} ${at} 4 virtual_address)
    math(EXPR at "${section} + 20")
    read_number(${file} ${at} 4 raw_offset)
    math(EXPR end "${virtual_address} + ${virtual_size}")
    if(resources GREATER_EQUAL virtual_address AND resources LESS end)
      math(EXPR base "${raw_offset} + ${resources} - ${virtual_address}")
      math(EXPR delta "${raw_offset} - ${virtual_address}")
    endif()
  endforeach()
  if(resources EQUAL 0 OR base STREQUAL "")
    fail("${file} has no resource section")
  endif()
  # Type 24, name 1, then the first language. Each directory: 16 bytes, then its named entries and
  # its numbered ones, 8 bytes each (id, offset; the top bit of the offset marks a directory).
  set(directory 0)
  foreach(wanted 24 1 any)
    math(EXPR at "${base} + ${directory} + 12")
    read_number(${file} ${at} 2 named)
    math(EXPR at "${at} + 2")
    read_number(${file} ${at} 2 numbered)
    set(found "")
    math(EXPR last "${named} + ${numbered} - 1")
    foreach(index RANGE ${named} ${last})
      math(EXPR entry "${base} + ${directory} + 16 + ${index} * 8")
      read_number(${file} ${entry} 4 id)
      if(found STREQUAL "" AND (wanted STREQUAL "any" OR id EQUAL wanted))
        math(EXPR at "${entry} + 4")
        read_number(${file} ${at} 4 found)
      endif()
    endforeach()
    if(found STREQUAL "")
      fail("${file} carries no manifest resource")
    endif()
    math(EXPR directory "${found} & 0x7FFFFFFF")
  endforeach()
  math(EXPR at "${base} + ${directory}")
  read_number(${file} ${at} 4 data)
  math(EXPR at "${at} + 4")
  read_number(${file} ${at} 4 size)
  math(EXPR at "${data} + ${delta}")
  file(READ ${file} manifest OFFSET ${at} LIMIT ${size})
  set(${out} "${manifest}" PARENT_SCOPE)
endfunction()

# TEXT, the manifest of FILE, is well-formed XML, comments included: Windows refuses to start a
# program whose manifest it cannot parse (a side-by-side error), while Wine starts it anyway.
function(expect_well_formed file text)
  get_filename_component(name ${file} NAME)
  set(copy ${BUILD_DIR}/${name}.manifest.xml)
  file(WRITE ${copy} "${text}")
  execute_process(COMMAND xmllint --noout ${copy} RESULT_VARIABLE parsed ERROR_VARIABLE problems)
  file(REMOVE ${copy})
  if(NOT parsed EQUAL 0)
    fail("the manifest of ${file} is no well-formed XML (xmllint: ${parsed}):\n${problems}")
  endif()
endfunction()

# The manifest embedded in FILE: well-formed, the assembly with the program's identity first; then,
# without its comments: asInvoker; a compatibility section for
# Vista and 7 and no later Windows (one that declares 8 or later can neither list nor set a mode
# below 32 bits per pixel there); DPI awareness per monitor as exactly the list "PerMonitorV2,
# PerMonitor" (Windows 10 1607 knows only the second and reads no dpiAware beside it), with dpiAware
# true/pm for the systems that do not read dpiAwareness, each element in its own namespace.
function(expect_manifest file)
  read_manifest(${file} manifest)
  expect_well_formed(${file} "${manifest}")
  string(REGEX REPLACE "<!--([^-]|-[^-])*-->" "" manifest "${manifest}")
  string(REGEX REPLACE "[ \t\r\n]+" " " manifest "${manifest}")
  string(REPLACE "> <" "><" manifest "${manifest}")
  # The root Windows expects, then the program's identity as its first element, with a version
  # of four numbers up to 65535.
  string(REPLACE "." "\\." version "${VERSION}.0")
  if(NOT manifest MATCHES "^<\\?xml version=\"1\\.0\" encoding=\"UTF-8\" standalone=\"yes\"\\?> ?<assembly xmlns=\"urn:schemas-microsoft-com:asm\\.v1\" manifestVersion=\"1\\.0\"><assemblyIdentity type=\"win32\" name=\"vgalaunch\\.[A-Za-z0-9-]+\" version=\"${version}\"/>")
    fail("the manifest of ${file} does not begin with the asm.v1 assembly and its identity, version ${VERSION}.0:\n${manifest}")
  endif()
  string(REGEX MATCHALL "[0-9]+" parts "${VERSION}.0")
  list(LENGTH parts count)
  foreach(part ${parts})
    if(NOT count EQUAL 4 OR part GREATER 65535)
      fail("the manifest of ${file} has the version ${VERSION}.0; Windows takes four numbers up to 65535")
    endif()
  endforeach()
  set(vista "{e2011457-1546-43c5-a5fe-008deee3d3f0}")
  set(seven "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}")
  string(REGEX MATCHALL "<supportedOS [^>]*>" declared "${manifest}")
  set(expected "<supportedOS Id=\"${vista}\"/>" "<supportedOS Id=\"${seven}\"/>")
  if(NOT declared STREQUAL expected)
    fail("${file} declares the systems\n  ${declared}\nexpected only Vista and 7:\n  ${expected}")
  endif()
  set(settings "<application xmlns=\"urn:schemas-microsoft-com:asm.v3\"><windowsSettings>")
  set(dpi_aware "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>")
  set(dpi_awareness
    "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2, PerMonitor</dpiAwareness>")
  expect_words("${manifest}" "the manifest of ${file}"
    "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\"><security><requestedPrivileges><requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"
    "<compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\"><application><supportedOS Id=\"${vista}\"/><supportedOS Id=\"${seven}\"/></application></compatibility>"
    "${settings}(${dpi_aware}${dpi_awareness}|${dpi_awareness}${dpi_aware})</windowsSettings></application>")
endfunction()

# FILE's Authenticode signature: with SIGNED_BY (the certificate that signed it) there, intact and
# verified where that certificate is trusted; without it none at all (an empty certificate table).
function(expect_signature file)
  read_number(${file} 60 4 header)
  math(EXPR optional "${header} + 24")
  read_number(${file} ${optional} 2 magic)
  # The certificate table is the fifth data directory: its size follows its file offset.
  if(magic EQUAL 0x20b)
    math(EXPR at "${optional} + 112 + 4 * 8 + 4")
  else()
    math(EXPR at "${optional} + 96 + 4 * 8 + 4")
  endif()
  read_number(${file} ${at} 4 size)
  if(NOT SIGNED_BY AND NOT size EQUAL 0)
    fail("${file} carries a signature of ${size} bytes, though no certificate was given")
  elseif(SIGNED_BY)
    execute_process(COMMAND osslsigncode verify -in ${file} -CAfile ${SIGNED_BY} RESULT_VARIABLE status
      OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(size EQUAL 0 OR NOT status EQUAL 0 OR NOT output MATCHES "Signature verification: ok")
      fail("${file} is not signed by ${SIGNED_BY} (certificate table ${size} bytes, osslsigncode ${status}):\n${output}")
    endif()
  endif()
endfunction()

# An ELF program for x86_64, executable, stripped, that needs no C library newer than GLIBC.
function(expect_elf file)
  file(READ ${file} magic LIMIT 4 HEX)
  read_number(${file} 18 2 machine)
  if(NOT magic STREQUAL "7f454c46" OR NOT machine EQUAL 62)
    fail("${file} is no x86_64 ELF program")
  endif()
  execute_process(COMMAND test -x ${file} RESULT_VARIABLE executable)
  if(NOT executable EQUAL 0)
    fail("${file} is not executable")
  endif()
  execute_process(COMMAND file -b ${file} OUTPUT_VARIABLE kind)
  if(NOT kind MATCHES ", stripped")
    fail("${file} is not stripped: ${kind}")
  endif()
  execute_process(COMMAND objdump -T ${file} OUTPUT_VARIABLE symbols)
  string(REGEX MATCHALL "GLIBC_[0-9.]+" versions "${symbols}")
  foreach(version ${versions})
    string(REPLACE "GLIBC_" "" version ${version})
    if(version VERSION_GREATER GLIBC)
      fail("${file} needs glibc ${version}, newer than the ${GLIBC} that the README states")
    endif()
  endforeach()
endfunction()

# A man page, gzipped, that renders without a warning and names PROGRAM.
function(expect_man_page file program)
  execute_process(COMMAND gzip -dc ${file} OUTPUT_VARIABLE page RESULT_VARIABLE unzipped)
  execute_process(COMMAND sh -c "gzip -dc '${file}' | groff -man -Tutf8 -ww -z" ERROR_VARIABLE warnings
    RESULT_VARIABLE rendered)
  if(NOT unzipped EQUAL 0 OR NOT rendered EQUAL 0 OR NOT warnings STREQUAL "")
    fail("${file} does not render cleanly: ${warnings}")
  endif()
  string(REPLACE "-" "\\\\-" name ${program})
  if(NOT page MATCHES "\\.SH NAME\n${name} \\\\-" OR NOT page MATCHES "vgalaunch ${VERSION}")
    fail("${file} names no ${program} of version ${VERSION}")
  endif()
endfunction()

# TEXT, which is WHAT, matches every pattern after the first two arguments.
function(expect_words text what)
  foreach(words ${ARGN})
    if(NOT text MATCHES "${words}")
      fail("${what} lacks ${words}:\n${text}")
    endif()
  endforeach()
endfunction()

# The tarball's top-level README, for the person who unpacked it: what is where, how to run the
# programs from there and read their man pages, a menu entry, and how to remove it all. With the
# tarball's bin on PATH, man finds the pages beside it: no "man -l" is needed.
function(expect_tarball_readme top)
  expect_line_ends(${top}/README lf)
  file(READ ${top}/README readme)
  expect_words("${readme}" README "^vgalaunch ${VERSION} for Linux" "bin/vgalaunch-check" "share/man/man1/"
    "export PATH=" "man vgalaunch" "vgalaunch-example\\.desktop" "Path=" "Removing it" "lock files")
  if(readme MATCHES "cmake|scripts/|@[A-Z_]+@")
    fail("the tarball's README holds build instructions or an unreplaced variable")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=MANPATH "PATH=${top}/bin:$ENV{PATH}" man -w vgalaunch
    OUTPUT_VARIABLE page OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE found)
  if(NOT found EQUAL 0 OR NOT page STREQUAL "${top}/share/man/man1/vgalaunch.1.gz")
    fail("with the tarball's bin on PATH, man finds \"${page}\" (status ${found}), not the tarball's page")
  endif()
endfunction()

# The example menu entry: a valid desktop entry that starts the launcher in the folder Path=
# names, since the launcher finds Settings.ini and the programs in the folder it starts in.
function(expect_desktop_entry file)
  execute_process(COMMAND desktop-file-validate ${file} OUTPUT_VARIABLE problems ERROR_VARIABLE problems
    RESULT_VARIABLE valid)
  if(NOT valid EQUAL 0 OR NOT problems STREQUAL "")
    fail("${file} is no valid desktop entry: ${problems}")
  endif()
  file(READ ${file} entry)
  expect_words("${entry}" ${file} "^\\[Desktop Entry\\]\n" "\nType=Application\n" "\nExec=vgalaunch\n"
    "\nPath=/[^\n]+\n")
endfunction()

# No section that only the compiler's ident fills: strip leaves .comment, which a program needs not.
function(expect_no_comment_section file)
  execute_process(COMMAND objdump -h ${file} OUTPUT_VARIABLE sections)
  if(sections MATCHES " \\.comment ")
    fail("${file} keeps its .comment section")
  endif()
endfunction()

# The .deb: its files under /usr, and its fields.
function(expect_deb deb)
  execute_process(COMMAND dpkg-deb -c ${deb} OUTPUT_VARIABLE listing RESULT_VARIABLE listed)
  if(NOT listed EQUAL 0)
    fail("cannot list ${deb}")
  endif()
  foreach(path usr/bin/vgalaunch usr/bin/vgalaunch-check usr/share/doc/vgalaunch/README.md
      usr/share/doc/vgalaunch/copyright usr/share/doc/vgalaunch/changelog.gz
      usr/share/doc/vgalaunch/vgalaunch-example.desktop
      usr/share/man/man1/vgalaunch.1.gz usr/share/man/man1/vgalaunch-check.1.gz)
    if(NOT listing MATCHES " \\./${path}\n")
      fail("${deb} holds no /${path}:\n${listing}")
    endif()
  endforeach()
  # The licence is in copyright alone; the tarball's README belongs to the tarball.
  if(listing MATCHES "/LICENSE\n" OR listing MATCHES " \\./usr/README\n")
    fail("${deb} holds a separate LICENSE or the tarball's README:\n${listing}")
  endif()
  execute_process(COMMAND dpkg-deb -f ${deb} Package Version Section Maintainer Depends Recommends
    OUTPUT_VARIABLE fields)
  expect_words("${fields}" ${deb} "Package: vgalaunch" "Version: ${VERSION}" "Section: utils"
    "Maintainer: ${maintainer}\n" "libc6 \\(>= ${GLIBC}\\)" "Recommends: libxcb1, libxcb-randr0")
  if(fields MATCHES "Depends:[^\n]*libxcb")
    fail("${deb} requires the X libraries, which it only recommends: ${fields}")
  endif()
endfunction()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target package RESULT_VARIABLE built
  OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT built EQUAL 0)
  fail("the package target failed:\n${output}")
endif()

if(PLATFORM MATCHES "^windows")
  set(archive ${BUILD_DIR}/${PACKAGE}.zip)
  set(expected vgalaunch.exe vgalaunch-check.exe Settings.ini README.txt LICENSE.txt)
  set(doc .)
else()
  set(archive ${BUILD_DIR}/${PACKAGE}.tar.gz)
  set(doc share/doc/vgalaunch)
  set(expected README bin/vgalaunch bin/vgalaunch-check ${doc}/README.md ${doc}/copyright ${doc}/changelog.gz
    ${doc}/examples/Settings.ini ${doc}/vgalaunch-example.desktop share/man/man1/vgalaunch.1.gz
    share/man/man1/vgalaunch-check.1.gz)
endif()
if(NOT EXISTS ${archive})
  fail("no ${archive}")
endif()

# The maintainer, as a pattern that matches it literally.
string(REGEX REPLACE "([][()+.*?^$|\\])" "\\\\\\1" maintainer "${MAINTAINER}")

set(unpacked ${BUILD_DIR}/package-check)
file(REMOVE_RECURSE ${unpacked})
file(MAKE_DIRECTORY ${unpacked})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${archive} WORKING_DIRECTORY ${unpacked} RESULT_VARIABLE unpacked_ok)
if(NOT unpacked_ok EQUAL 0)
  fail("cannot unpack ${archive}")
endif()

file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${unpacked} ${unpacked}/*)
list(TRANSFORM expected PREPEND ${PACKAGE}/)
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  fail("${archive} holds\n  ${found}\nexpected\n  ${expected}")
endif()

set(top ${unpacked}/${PACKAGE})
if(PLATFORM MATCHES "^windows")
  set(settings_file ${top}/Settings.ini)
  set(licence_file ${top}/LICENSE.txt)
else()
  set(settings_file ${top}/${doc}/examples/Settings.ini)
endif()
file(READ ${settings_file} settings)
if(NOT settings MATCHES "#ProjectName:" OR NOT settings MATCHES "#PCTaskName:")
  fail("the example Settings.ini names no project or task program")
endif()
expect_line_ends(${settings_file} crlf)
if(PLATFORM MATCHES "^windows")
  file(READ ${licence_file} licence)
  if(NOT licence MATCHES "MIT License" OR NOT licence MATCHES "Copyright \\(c\\) 2026 the vgalaunch developers")
    fail("the licence is not the project's MIT licence")
  endif()
endif()

if(PLATFORM MATCHES "^windows")
  # For the person who unzipped it: how to use it and read the check, not how to build it.
  expect_line_ends(${top}/README.txt crlf)
  expect_line_ends(${top}/LICENSE.txt crlf)
  file(READ ${top}/README.txt readme)
  expect_words("${readme}" README.txt "vgalaunch ${VERSION}" "Where to put it" "#PCTaskName:" "vgalaunch-check"
    "exit status 3" "Morlix.exe" "Windows protected your PC" "Unblock" "\"Start in\"" "Display settings"
    "If your screen cannot show 256 colours" "\\.\\\\vgalaunch-check"
    "double-click\r?\nvgalaunch-check\\.exe in the program's folder" "stays open until you press Enter"
    "address bar" "type cmd" "Desktop \\(create shortcut\\)" "If nothing happens" "Removing it"
    "nothing to the registry")
  expect_manifest(${top}/vgalaunch.exe)
  expect_manifest(${top}/vgalaunch-check.exe)
  expect_signature(${top}/vgalaunch.exe)
  expect_signature(${top}/vgalaunch-check.exe)
  if(readme MATCHES "cmake|scripts/|@[A-Z_]+@")
    fail("README.txt holds build instructions or an unreplaced variable")
  endif()
else()
  expect_line_ends(${top}/${doc}/README.md lf)
  expect_tarball_readme(${top})
  expect_desktop_entry(${top}/${doc}/vgalaunch-example.desktop)
  # The user's part of the README: using the programs, not building them.
  file(READ ${top}/${doc}/README.md readme)
  expect_words("${readme}" README.md "## Settings.ini" "## vgalaunch-check" "## Platform details"
    "## If your screen cannot show 256 colours")
  if(readme MATCHES "install-deps|cmake|--preset|scripts/|src/launch")
    fail("the installed README.md holds the developers' part (building, testing, the layout)")
  endif()
  # The Debian documents: the licence in the machine-readable copyright form, a changelog entry
  # for this version signed by the maintainer.
  file(READ ${top}/${doc}/copyright copyright)
  expect_words("${copyright}" copyright "^Format: [^\n]*/copyright-format/1.0/\n" "\nFiles: \\*\n"
    "\nCopyright: 2026 the vgalaunch developers\n" "\nLicense: Expat\n Permission is hereby granted"
    "\n \\.\n THE SOFTWARE IS PROVIDED")
  execute_process(COMMAND gzip -dc ${top}/${doc}/changelog.gz OUTPUT_VARIABLE changelog)
  expect_words("${changelog}" changelog.gz "^vgalaunch \\(${VERSION}\\) " "\n -- ${maintainer}  ")
  expect_man_page(${top}/share/man/man1/vgalaunch.1.gz vgalaunch)
  # The two options in the SYNOPSIS, the lock file under FILES, XDG_RUNTIME_DIR under ENVIRONMENT,
  # and examples: the xinit recipe on a free display with the launcher wherever it is installed,
  # the menu entry, then how to remove it all.
  execute_process(COMMAND gzip -dc ${top}/share/man/man1/vgalaunch.1.gz OUTPUT_VARIABLE page)
  if(page MATCHES "/usr/bin/vgalaunch")
    fail("vgalaunch.1 names /usr/bin/vgalaunch, which a tarball user does not have")
  endif()
  set(rest "${page}")
  foreach(mark ".SH SYNOPSIS\n.B vgalaunch\n.br\n.B vgalaunch\n.BR \\-\\-help | \\-\\-version\n" ".SH FILES\n"
      "\n.IR $XDG_RUNTIME_DIR/vgalaunch/ name\n" ".SH ENVIRONMENT\n"
      "\n.B XDG_RUNTIME_DIR\n" ".SH EXIT STATUS\n" ".SH EXAMPLES\n"
      "\nxinit \"$(command \\-v vgalaunch)\" \\-\\- :2 vt$XDG_VTNR \\-depth 8\n" "vgalaunch\\-example.desktop"
      ".SH NOTES\n")
    string(FIND "${rest}" "${mark}" found)
    if(found EQUAL -1)
      fail("vgalaunch.1 lacks \"${mark}\" after what comes before it:\n${page}")
    endif()
    string(SUBSTRING "${rest}" ${found} -1 rest)
  endforeach()
  expect_man_page(${top}/share/man/man1/vgalaunch-check.1.gz vgalaunch-check)
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE architecture OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(deb ${BUILD_DIR}/vgalaunch_${VERSION}_${architecture}.deb)
  if(NOT EXISTS ${deb})
    fail("no ${deb}")
  endif()
  expect_deb(${deb})
endif()

if(PLATFORM STREQUAL "windows-x86")
  expect_pe(${top}/vgalaunch.exe 0x14c 2)
  expect_pe(${top}/vgalaunch-check.exe 0x14c 3)
  file(SIZE ${top}/vgalaunch.exe size)
  if(size GREATER 32768)
    fail("vgalaunch.exe is ${size} bytes, more than its goal of 32 KiB")
  endif()
elseif(PLATFORM STREQUAL "windows-x64")
  expect_pe(${top}/vgalaunch.exe 0x8664 2)
  expect_pe(${top}/vgalaunch-check.exe 0x8664 3)
elseif(PLATFORM STREQUAL "linux-x86_64")
  expect_elf(${top}/bin/vgalaunch)
  expect_elf(${top}/bin/vgalaunch-check)
  expect_no_comment_section(${top}/bin/vgalaunch)
  expect_no_comment_section(${top}/bin/vgalaunch-check)
endif()
file(REMOVE_RECURSE ${unpacked})
message(STATUS "package check: ${archive} holds ${found}")
