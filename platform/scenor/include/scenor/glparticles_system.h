#pragma once

#include <scenor/bounding_box.h>
#include <scenor/globject_base.h>
#include <scenor/scenor_export.h>

#include <QVector>

#include <memory>

class GLParticlesSystemPrivate;

/// Point particles born at random places inside an emitter box, pushed by a list of constant
/// accelerations (forces per unit mass, in scene units per second squared). Simulated and drawn
/// while it is part of a scene.
class SCENOR_EXPORT GLParticlesSystem : public GLObjectBase {
    Q_OBJECT
    Q_PROPERTY(double emissionRate READ emissionRate WRITE setEmissionRate)
    Q_PROPERTY(double lifeTime READ lifeTime WRITE setLifeTime)
    Q_PROPERTY(double initialSpeed READ initialSpeed WRITE setInitialSpeed)
    Q_PROPERTY(double particleSize READ particleSize WRITE setParticleSize)
    Q_PROPERTY(int maxParticles READ maxParticles WRITE setMaxParticles)

public:
    /// An emitter of a unit box about position, named "particles", added to parent when given.
    explicit GLParticlesSystem(const QVector3D& position, GLObjectBase* parent = nullptr);
    ~GLParticlesSystem() override;

    /// Where particles are born, in the system's own space.
    BoundingBox emitterBox() const;
    /// Sets where particles are born, in the system's own space.
    void setEmitterBox(const BoundingBox& box);
    /// Sets where particles are born from the box's corner, sizes and angles in degrees.
    void setEmitterBox(
        const QVector3D& origin, const QVector3D& extents, const QVector3D& angles = QVector3D());

    /// Particles born per second.
    double emissionRate() const;
    /// Sets the particles born per second; negative counts as 0.
    void setEmissionRate(double rate);
    /// Seconds a particle lives.
    double lifeTime() const;
    /// Sets the seconds a particle lives; negative counts as 0.
    void setLifeTime(double seconds);
    /// Speed at birth, in a random direction.
    double initialSpeed() const;
    /// Sets the speed at birth.
    void setInitialSpeed(double speed);
    /// The size of a particle on screen, in pixels.
    double particleSize() const;
    /// Sets the size of a particle on screen, in pixels.
    void setParticleSize(double size);
    /// The most particles alive at once.
    int maxParticles() const;
    /// Sets the most particles alive at once (0 to 1000000), dropping those above it.
    void setMaxParticles(int count);

    /// The accelerations applied to every particle, summed.
    QVector<QVector3D>& forces();
    /// The accelerations applied to every particle, summed.
    const QVector<QVector3D>& forces() const;
    /// Adds an acceleration applied to every particle.
    void addForce(const QVector3D& force);

    /// The particles alive.
    int particleCount() const;
    /// The positions of the particles alive, in the system's own space.
    QVector<QVector3D> particlePositions() const;

    /// Moves, ages and gives birth to particles for the given time.
    void animate(double seconds) override;
    /// Draws the particles as points of particleSize() pixels.
    void draw(QOpenGLFunctions_3_3_Core* gl) override;

    /// Longest step simulated at once, so that a stalled frame cannot make particles jump.
    static constexpr double maxStep = 0.1;

private:
    std::unique_ptr<GLParticlesSystemPrivate> d;
};
