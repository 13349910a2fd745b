# Client libraries that are loaded when first called instead of at start.
#
# Each database client library drags in a chain of its own (Kerberos, LDAP,
# TLS, ...) that the dynamic loader would map and relocate before main() on
# every start, although most starts never talk to that kind of server.
#
# ostrel_lazy_library(TARGET target PACKAGE Ostrel::name LIBRARY stem)
# gives `target` the package's headers and, instead of linking the library,
# a stand-in for every function it exports: the first call of any of them
# loads the library (dlopen) and looks the function up (dlsym); later calls
# jump straight to it. The stand-ins are generated at configure time from
# the library's dynamic symbol table. The stand-ins are hidden: they serve the
# program's own code and never stand in for the library towards other
# libraries. Data symbols of the library have no stand-in: code must not use
# them (the link fails if it does).
#
# x86-64 only (the jump stubs are assembly); elsewhere the library is linked
# as usual.
enable_language(ASM)

function(ostrel_lazy_library)
  cmake_parse_arguments(ARG "" "TARGET;PACKAGE;LIBRARY" "" ${ARGN})
  get_target_property(includes ${ARG_PACKAGE} INTERFACE_INCLUDE_DIRECTORIES)
  get_target_property(options ${ARG_PACKAGE} INTERFACE_COMPILE_OPTIONS)
  get_target_property(links ${ARG_PACKAGE} INTERFACE_LINK_LIBRARIES)

  set(library_file "")
  foreach(item ${links})
    get_filename_component(name ${item} NAME)
    if(name MATCHES "^lib${ARG_LIBRARY}\\.so")
      set(library_file ${item})
    endif()
  endforeach()

  if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64" OR NOT library_file OR NOT CMAKE_NM OR NOT CMAKE_OBJDUMP)
    target_link_libraries(${ARG_TARGET} PUBLIC ${ARG_PACKAGE})
    return()
  endif()

  if(includes)
    target_include_directories(${ARG_TARGET} SYSTEM PUBLIC ${includes})
  endif()
  if(options)
    target_compile_options(${ARG_TARGET} PUBLIC ${options})
  endif()

  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${library_file} OUTPUT_VARIABLE headers)
  string(REGEX MATCH "SONAME +([^\n ]+)" _ "${headers}")
  set(soname ${CMAKE_MATCH_1})
  execute_process(COMMAND ${CMAKE_NM} -D --defined-only ${library_file} OUTPUT_VARIABLE table)
  string(REGEX MATCHALL "[0-9a-f]+ [TWi] [A-Za-z_][A-Za-z0-9_]*" entries "${table}")
  set(functions)
  foreach(entry ${entries})
    string(REGEX REPLACE "^[0-9a-f]+ [TWi] " "" function ${entry})
    list(APPEND functions ${function})
  endforeach()
  list(REMOVE_DUPLICATES functions)
  list(SORT functions)

  set(prefix ostrel_lazy_${ARG_LIBRARY})
  string(MAKE_C_IDENTIFIER ${prefix} prefix)
  set(asm "# Generated from ${library_file}; do not edit.\n\t.text\n")
  set(names "")
  set(slots "")
  set(index 0)
  foreach(function ${functions})
    math(EXPR offset "${index} * 8")
    string(APPEND asm "\t.globl ${function}\n\t.hidden ${function}\n\t.type ${function},@function\n${function}:\n"
                      "\tjmp *${prefix}_slots+${offset}(%rip)\n"
                      "${prefix}_thunk_${index}:\n\tmovl $${index}, %r11d\n\tjmp ${prefix}_common\n")
    string(APPEND names "    \"${function}\",\n")
    string(APPEND slots "\t.quad ${prefix}_thunk_${index}\n")
    math(EXPR index "${index} + 1")
  endforeach()
  # Saves every argument register (and %rax, the vector-register count of
  # variadic calls), asks the resolver for the function and jumps to it with
  # the caller's arguments and stack as they were.
  string(APPEND asm "${prefix}_common:\n"
    "\tpushq %rdi\n\tpushq %rsi\n\tpushq %rdx\n\tpushq %rcx\n\tpushq %r8\n\tpushq %r9\n\tpushq %rax\n"
    "\tsubq $128, %rsp\n")
  foreach(i RANGE 7)
    math(EXPR at "${i} * 16")
    string(APPEND asm "\tmovdqu %xmm${i}, ${at}(%rsp)\n")
  endforeach()
  string(APPEND asm "\tmovl %r11d, %edi\n\tcall ${prefix}_resolve@PLT\n\tmovq %rax, %r11\n")
  foreach(i RANGE 7)
    math(EXPR at "${i} * 16")
    string(APPEND asm "\tmovdqu ${at}(%rsp), %xmm${i}\n")
  endforeach()
  string(APPEND asm "\taddq $128, %rsp\n"
    "\tpopq %rax\n\tpopq %r9\n\tpopq %r8\n\tpopq %rcx\n\tpopq %rdx\n\tpopq %rsi\n\tpopq %rdi\n"
    "\tjmp *%r11\n\n\t.data\n\t.p2align 3\n\t.globl ${prefix}_slots\n\t.hidden ${prefix}_slots\n"
    "${prefix}_slots:\n${slots}\n\t.section .note.GNU-stack,\"\",@progbits\n")

  string(CONCAT c "/* Generated from ${library_file}; do not edit. */\n"
        "#include <pthread.h>\n"
        "void* ostrel_lazy_resolve(const char* soname, void** handle, pthread_mutex_t* lock,\n"
        "                          const char* const* names, void** slots, unsigned index);\n"
        "extern void* ${prefix}_slots[];\n"
        "static const char* const names[] = {\n${names}};\n"
        "static void* handle;\n"
        "static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;\n"
        "__attribute__((visibility(\"hidden\"))) void* ${prefix}_resolve(unsigned index)\n{\n"
        "    return ostrel_lazy_resolve(\"${soname}\", &handle, &lock, names, ${prefix}_slots, index);\n}\n")

  set(asm_file ${CMAKE_CURRENT_BINARY_DIR}/${prefix}_stubs.S)
  set(c_file ${CMAKE_CURRENT_BINARY_DIR}/${prefix}_names.c)
  # Rewritten only when they change, so that a reconfigure rebuilds nothing.
  foreach(pair "${asm_file}|asm" "${c_file}|c")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 file)
    list(GET pair 1 content)
    file(WRITE ${file}.new "${${content}}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file}.new ${file})
    file(REMOVE ${file}.new)
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${library_file})
  target_sources(${ARG_TARGET} PRIVATE ${asm_file} ${c_file})
  target_link_libraries(${ARG_TARGET} PUBLIC ${CMAKE_DL_LIBS})
endfunction()
