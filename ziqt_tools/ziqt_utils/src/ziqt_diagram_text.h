#pragma once

#include "ziqt_utils/ziqt_utils_export.h"

#include <QByteArray>
#include <QString>

class BlockItem;
class BlockView;

// The diagram of a connection as plain text in the form of the core library's configuration
// text: "[section]" lines, "key = value" lines, "#" comments and blank lines, values escaped
// as the core library escapes them (so any text comes back exactly), numbers in their shortest
// exact form. One [diagram] section with the connection's name, then a [block] section per
// block (its kind, its position and its properties) and a [bus] section per bus (its points and
// how many inner points at each end were found by routing), in the view's order.
class ZIQT_UTILS_TEST_EXPORT DiagramText {
public:
    static QString write(const QString& name, const BlockView* view);
    // The diagram blob (ConnectionEdit::model()) that the text describes; false, with the
    // first problem as "line N: reason" in 'error', when the text is not such a diagram.
    static bool read(const QString& text, QByteArray* model, QString* error);

    // A new block of the kind (1 device, 2 filter, 3 sender), or null for any other.
    static BlockItem* newBlock(int kind);
};
