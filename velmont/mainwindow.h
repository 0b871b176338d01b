#pragma once

#include "ui_mainwindow.h"

#include <scenor/bounding_box.h>
#include <scenor/material.h>

#include <QMainWindow>

class GLObjectBase;
class GLParticlesSystem;
class Light;
class QMenu;

// The scene viewer's window: a scene view beside tabs that tune its rendering features, edit
// the selected object and its material, and list the view's properties.
class MainWindow : public QMainWindow, private Ui::MainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Replaces the scene's model with the model file at path (any format the scene library
    // reads) and frames it. On failure the old scene stays and the status bar says why.
    bool openModel(const QString& path);
    // Places the camera so that the model fills most of the view.
    void resetView();
    // Writes the view's current picture to a PNG file.
    bool saveView(const QString& path);
    // The model files opened last, the latest first.
    QStringList recentFiles() const;

private slots:
    // A test compares the order of these slots with a fixed list, so adding or moving one means
    // changing that list too.
    void glInit();
    void on_actionExit_triggered();
    void on_spinFOV_valueChanged(double value);
    void on_spinAccom_valueChanged(double value);
    void on_spinAccomMS_valueChanged(double value);
    void on_spinCubemapSize_valueChanged(double value);
    void on_spinShadowmapSize_valueChanged(double value);
    void on_spinHaloFillAlpha_valueChanged(double value);
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();
    void on_comboBox_currentIndexChanged(int index);
    void on_comboViewRenderMode_currentIndexChanged(int index);
    void on_checkSelectionHalo_toggled(bool checked);
    void on_checkDynamicReflections_toggled(bool checked);
    void on_checkHDR_toggled(bool checked);
    void on_checkAccomodation_toggled(bool checked);
    void on_checkBloom_toggled(bool checked);
    void on_checkFXAA_toggled(bool checked);
    void on_checkMSAA_toggled(bool checked);
    void on_checkShadows_toggled(bool checked);
    void on_checkSoftShadows_toggled(bool checked);
    void on_checkCameraOrbit_toggled(bool checked);
    void on_colorAmbient_colorChanged(QColor color);
    void on_colorHalo_colorChanged(QColor color);
    void on_view_glKeyPressEvent(QKeyEvent* event);
    void on_view_keyEvent(Qt::Key key, Qt::KeyboardModifiers modifiers);
    void hoverChanged(GLObjectBase* current, GLObjectBase* previous);
    void selectionChanged(GLObjectBase* current, GLObjectBase* previous);
    void materialChanged();

protected:
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setUpView();
    void loadScene();
    void aimCamera();
    void createParticles();
    void createSelectionBox();
    void keepTwoLights();
    void removeLastLight();
    void releaseFromSubtree(GLObjectBase* subtree);
    GLObjectBase* findSphere() const;
    void placeSelectionBox(GLObjectBase* current);
    void placeEmitter(GLObjectBase* current);
    void toggleFullScreen();
    void createFileMenu();
    void chooseModel();
    void chooseViewFile();
    void rememberRecentFile(const QString& path);
    void fillRecentMenu();
    void replaceModel(GLObjectBase* model);
    void fitModelSize(GLObjectBase* model);
    double framingDistance(
        const QVector3D& center, const QVector3D& direction, const BoundingBox& box) const;

    Material sceneMaterial;
    GLObjectBase* loadedModel = nullptr;
    GLObjectBase* selectionBox = nullptr;
    GLParticlesSystem* particles = nullptr;
    GLObjectBase* selectedObject = nullptr;
    int titleTimerId = 0;
    QMenu* recentMenu = nullptr;

    friend class TestMainWindow;
    friend class TestMainWindowRendered;
};
