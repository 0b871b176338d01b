#pragma once

#include "jov_sql_table_global.h"
#include "sql_database.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QSqlField>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <memory>

class SQLRecordWidgetPrivate;

/// A form for one record: a label and a typed editor per field, relation fields as combo boxes of
/// the related table's rows. The widget keeps no record and runs no statement of its own: the
/// owner passes records in and executes the SQL fragments the widget writes from its editors.
///
/// A typical owner configures the connection, relations, type codes, hidden fields and
/// translations, calls updateRelations() and then setRecord() for each record to show.
class JOV_SQL_TABLE_EXPORT SQLRecordWidget : public QWidget {
    Q_OBJECT
public:
    /// One relation: field holds keys of relationKey in relationTable, shown as relationDisplay.
    /// Keys are taken as the values the database gives (numbers of any width, texts).
    struct RelationSrc {
        QString field; ///< The field of the form's records that holds the keys.
        QString relationTable; ///< The related table.
        QString relationKey; ///< The related table's column that the keys name.
        QString relationDisplay; ///< The related table's column the combo box shows.
    };
    /// Field name -> (label text, tooltip).
    using Translations = SQLDatabase::Translations;
    /// A related row: its key as the relation query gave it, and its display text.
    using RelationValue = QPair<QVariant, QString>;
    /// The rows of one related table, in the database's order.
    using RelationValues = QList<RelationValue>;

    /// An empty form, read-write, on no connection.
    explicit SQLRecordWidget(QWidget* parent = nullptr);
    /// Destroys the form and its editors.
    ~SQLRecordWidget() override;

    /// Rebuilds the form for the fields of record; fields without an editor join hiddenFields.
    void createWidgets(const QSqlRecord& record);
    /// Shows the record's values, rebuilding the form first when rebuild is set or the number of
    /// rows does not fit the record.
    void setRecord(const QSqlRecord& record, bool rebuild = false);
    /// Resets every typed editor to its empty value; relation combo boxes keep theirs.
    void clearValues();
    /// Shows value in the editor of field name and locks that editor until the next setRecord,
    /// clearValues or updateWidgets.
    void setFixedValue(const QString& name, const QVariant& value);
    /// Applies the read-only state to the typed editors; relation combo boxes stay editable.
    void updateWidgets();
    /// The QMetaType id that chooses the field's editor: its type code's type, else its own type.
    int fieldType(const QSqlField& field) const;
    /// True while the form holds no complete row.
    bool isEmpty() const;

    /// Reloads the rows of every relation source on the connection (a later source for one field
    /// wins, a failed query leaves an empty list) and refills the relation combo boxes on the
    /// form, keeping the key they showed. Fields that got a relation after the form was built
    /// become combo boxes at the next rebuild.
    void updateRelations();
    /// Adds the translations (field -> label and tooltip) of a translation file; later lines win
    /// and earlier entries for other fields stay. They take effect at the next rebuild.
    void addTranslation(const QString& path);

    /// The assignment list of an UPDATE for every editor: name=value,name=value. A check box,
    /// spin box, colour button or list editor that still shows the record's value writes that
    /// value as the record held it (NULL as null); a relation box writes its key as the relation
    /// query or the record gave it.
    QString getUpdateQuery() const;
    /// The column list, VALUES and value list of an INSERT; empty line edits are left out.
    QString getValuesQuery() const;

    /// The connection of the relation queries, looked up by this exact name (empty is not Qt's
    /// default connection).
    void setConnectionName(const QString& name);
    /// The connection set with setConnectionName().
    QString getConnectionName() const;
    /// Makes the typed editors read-only or editable; takes effect at the next updateWidgets(),
    /// which every rebuild runs.
    void setReadOnly(bool on);
    /// True when the form's typed editors are read-only.
    bool isReadOnly() const;
    /// Edits field with a combo box of (key, display) of table once updateRelations() has loaded
    /// them and the form is rebuilt.
    void addRelation(
        const QString& field, const QString& table, const QString& key, const QString& display);
    /// A one-letter code that overrides the field's own type when its editor is chosen: "l" list,
    /// "b" check box, "n" and "f" number, "c" colour; "r", "a", "p" and "v" (geometry) give no
    /// editor; any other non-empty code a line edit. An empty code restores the field's own type.
    void setFieldType(const QString& field, const QString& code);
    /// The field gets no row from the next rebuild on.
    void hideField(const QString& field);

    /// The translations added so far.
    const Translations& getTranslations() const;
    /// The relations added so far, in the order they were added.
    const QVector<RelationSrc>& getRelationSources() const;
    /// The rows updateRelations() loaded last, per field, keys and texts as the table widget's
    /// cells show them (a DECIMAL with every digit).
    const QMap<QString, RelationValues>& getRelationValues() const;
    /// The fields without a row: those hidden and those without an editor.
    const QSet<QString>& getHiddenFields() const;
    /// Every label and editor of the form in creation order: label, editor, label, editor, ...
    const QList<QWidget*>& getWidgets() const;

signals:
    /// For the owner's use; the widget never emits it itself.
    void updateRequest();
    /// The form was rebuilt: its editors are new.
    void widgetsCreated();
    /// A statement of the widget failed (the query of a relation's rows); text is the driver's
    /// reason. Owners that run the form's SQL fragments report their own failures.
    void errorOccurred(const QString& text);

private:
    std::unique_ptr<SQLRecordWidgetPrivate> d;
};
