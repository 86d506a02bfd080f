# Precompiled headers: the Qt and standard headers nearly every source includes
# are parsed once per library instead of once per source. Parsing them was
# about half of a build; the program's code is the same either way.
option(POS_PRECOMPILED_HEADERS "Precompile the headers most sources include" ON)

set(POS_PCH_CORE
  <algorithm> <chrono> <cmath> <functional> <memory> <optional> <utility> <vector>
  <QByteArray> <QDate> <QDateTime> <QHash> <QJsonArray> <QJsonDocument>
  <QJsonObject> <QJsonValue> <QList> <QLocale> <QObject> <QPointer> <QSet>
  <QString> <QStringList> <QTimer> <QUrl> <qcorotask.h>)

set(POS_PCH_WIDGETS ${POS_PCH_CORE}
  <QColor> <QComboBox> <QEvent> <QFrame> <QHBoxLayout> <QLabel> <QLineEdit>
  <QListView> <QMouseEvent> <QPainter> <QPainterPath> <QPushButton>
  <QScrollArea> <QStackedWidget> <QStyledItemDelegate> <QToolButton>
  <QVariantAnimation> <QVBoxLayout> <QWidget>)

set(POS_PCH_TEST <QtTest> <QSignalSpy>)

function(pos_precompile target)
  if(POS_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# The test programs are many and small: each would pay for its own header more
# than for its code, so they share one per library they test. The host is an
# empty object library built with exactly the flags of such a test program.
function(pos_add_test_pch_host library)
  if(NOT POS_PRECOMPILED_HEADERS)
    return()
  endif()
  set(host pos_test_pch_${library})
  add_library(${host} OBJECT ${CMAKE_SOURCE_DIR}/cmake/PrecompiledHost.cpp)
  target_link_libraries(${host} PRIVATE ${library} pos_test_support Qt6::Test)
  pos_warnings(${host})
  if(library STREQUAL pos_ui)
    target_precompile_headers(${host} PRIVATE ${POS_PCH_WIDGETS} ${POS_PCH_TEST})
  else()
    target_precompile_headers(${host} PRIVATE ${POS_PCH_CORE} ${POS_PCH_TEST})
  endif()
endfunction()

function(pos_use_test_pch target library)
  if(POS_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} REUSE_FROM pos_test_pch_${library})
    # A test program's own moc output is included by its source, which leaves
    # this file empty: loading the header would be all its cost.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()
