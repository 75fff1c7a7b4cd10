/*
 * Brings the game up and handles its trips to the background and back. At launch it fixes the
 * screen geometry first, then creates the shared save data, reads the resource version and the
 * string table, and only then runs a scene with the loading screen as its child. Going to the
 * background pauses the director and saves the game data; coming back resumes the director and the
 * music.
 */
#include "CGameApp.h"

#include "CConfig.h"
#include "CConstants.h"
#include "CGameData.h"
#include "CLoadingLayer.h"
#include "CMusicManage.h"
#include "CResUpdate.h"
#include "CTools.h"
#include "eng/Director.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/Scene.h"
#include "eng/SceneReader.h"
#include "eng/Texture.h"


namespace {
constexpr const char* kLoadingLayerName = "CLoadingLayer";
constexpr const char* kLoadingLayerFile = "ccbi/CLoadingLayer.ccbi";
constexpr const char* kStringTableFile = "string.csv";
}  // namespace

CGameApp::CGameApp() = default;

CGameApp::~CGameApp() = default;

void CGameApp::setUpGeometry() {
  eng::Director* director = eng::Director::get();
  director->setView(eng::View::get());
  director->setDesignResolutionSize(DESIGN_WIDTH, DESIGN_HEIGHT, eng::ResolutionPolicy::ShowAll);
  const eng::Size frame = eng::View::get()->frameSize();
  eng::FileUtils::get()->setResourceDirectory(CConfig::FOLDER_CCBI);
  // For a frame 640 high the content scale is 640 / 320 = 2 and the relative scale 640 / 640 = 1.
  director->setContentScaleFactor(frame.height / DESIGN_HEIGHT);
  director->setRelativeScaleFactor(frame.height / RELATIVE_HEIGHT);
  if (frame.height > DESIGN_HEIGHT) {
    eng::log("content scale factor >: %f", director->relativeScaleFactor());
  } else {
    eng::log("content scale factor <=: %f", director->relativeScaleFactor());
  }
}

void CGameApp::loadStringTable() {
  const std::string path =
      eng::FileUtils::get()->fullPath(std::string(CConfig::FOLDER_CONFIG) + kStringTableFile);
  CConfig::sharedConfig()->loadStringCfg(path.c_str(), CConstants::CUR_LANG);
}

void CGameApp::runFirstScene() {
  eng::Scene* scene = eng::Scene::create();
  eng::NodeLoaderLibrary* library = eng::NodeLoaderLibrary::create();
  library->registerLoader(kLoadingLayerName, CLoadingLayerLoader::loader());
  auto* reader = new eng::SceneReader(library);
  eng::Node* node = reader->read(kLoadingLayerFile, scene);
  reader->autorelease();
  // A layout that cannot be read leaves the scene empty, but it still runs.
  if (node != nullptr) scene->addChild(node);
  eng::Director::get()->runWithScene(scene);
}

bool CGameApp::launch() {
  setUpGeometry();
  setAnimationInterval(FRAME_INTERVAL);
  // Called for its effect: the first call loads the save and sets the download path, which the
  // file lookups below depend on.
  CGameData::sharedGameData();
  CConstants::RES_VER = CResUpdate::getResVersion();
  CTools::init();
  CTools::getAppVersion();
  CTools::getMacAddress();
  loadStringTable();
  runFirstScene();
  return true;
}

void CGameApp::enterBackground() {
  eng::TextureCache::get()->removeUnusedTextures();
  eng::Director::get()->pause();
  // Writes only when something changed since the last save.
  CGameData::sharedGameData()->save();
  CMusicManage::pauseMusic();
}

void CGameApp::enterForeground() {
  eng::Director::get()->resume();
  CMusicManage::resumeMusic();
}
