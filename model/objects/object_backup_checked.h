#pragma once
// The logged-change entry of model changes: the object's backup (ModelObject::backup),
// 8010 for a null object.

class ModelObject;

ModelObject *object_backup_checked(ModelObject *object);
