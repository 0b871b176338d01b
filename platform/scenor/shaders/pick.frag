#version 330 core
uniform vec4 objectId;
out vec4 fragColor;

void main() { fragColor = objectId; }
