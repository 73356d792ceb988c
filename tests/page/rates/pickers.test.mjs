// The location picker and the option picker, driven through the real client on the stand-in
// server's catalogues.
import { after, before, beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { By } from 'selenium-webdriver';
import {
  fieldValues, pickAddress, pickerState, pickOption, serverJson, startRates, stopRates, until,
} from './rates.mjs';

const levels = ['province', 'city', 'district', 'location'];
const hiddenIds = (prefix) => levels.flatMap((level) => [`${prefix}_${level}Id`, `${prefix}_${level}Name`]);

describe('location picker', () => {
  let rates;
  let driver;
  // The server's own records for one place: Guangdong, Shenzhen, Nanshan and its first township.
  let place;

  before(async () => {
    rates = await startRates();
    driver = rates.driver;
    const [province] = await serverJson('/assitantapi/get.province.list.jsonp');
    const city = (await serverJson(`/assitantapi/get.city.list.jsonp?provinceId=${province.pid}`))
      .find((c) => c.cname === '深圳市');
    const district = (await serverJson(`/assitantapi/get.district.list.jsonp?cityId=${city.cid}`))
      .find((d) => d.dname === '南山区');
    const [location] = await serverJson(`/assitantapi/get.location.list.jsonp?districtId=${district.did}`);
    place = [[province.pid, province.pname], [city.cid, city.cname], [district.did, district.dname], [location.tid, location.tname]];
  });
  after(() => stopRates(rates));
  beforeEach(async () => {
    await driver.executeScript("Iput.colse(); toIframe(document.getElementById('a_queryprice_htm'), 'queryprice_content_ul')");
  });

  it('start-up loads the provinces and the whole city, district and township catalogues', async () => {
    const counts = await driver.executeScript(
      'return [provinceList, allCityList, allDistrictList, allLocationList, cityList].map((l) => l.length)');
    const server = await Promise.all(['province.list.jsonp', 'city.list.jsonp?provinceId=',
      'district.list.jsonp?cityId=', 'location.list.jsonp?districtId='].map((route) => serverJson(`/assitantapi/get.${route}`)));
    assert.deepEqual(counts, [...server.map((list) => list.length), 0]);
  });

  it("the three filters pick a parent's children from the whole catalogues, ids compared by value", async () => {
    const [province, city, district] = place.map(([id]) => id);
    const filtered = await driver.executeScript(`
      const ids = (list, field) => list.map((record) => record[field]);
      const [province, city, district] = arguments[0];
      return {
        cities: ids(getCityList(String(province)), 'cid'),
        districts: ids(getDistrictList(String(city)), 'did'),
        townships: ids(getLocationList(district), 'tid'),
        fresh: getCityList(province) !== allCityList,
        empty: [getCityList(''), getCityList(null), getDistrictList('9999'), getLocationList(undefined)].map((l) => l.length),
      };`, [province, city, district]);
    assert.deepEqual(filtered, {
      cities: (await serverJson(`/assitantapi/get.city.list.jsonp?provinceId=${province}`)).map((c) => c.cid),
      districts: (await serverJson(`/assitantapi/get.district.list.jsonp?cityId=${city}`)).map((d) => d.did),
      townships: (await serverJson(`/assitantapi/get.location.list.jsonp?districtId=${district}`)).map((t) => t.tid),
      fresh: true,
      empty: [0, 0, 0, 0],
    });
  });

  it('walks the four levels, writing each id and name, and closes on the township', async () => {
    await driver.findElement(By.id('queryprice_search_cargoaddress')).click();
    await until(driver, "return !!document.getElementById('PoPy') && document.getElementById('PoPy').style.top !== ''", 'picker');
    assert.deepEqual(await pickerState(driver), {
      tab: '省份', panel: '_province', options: (await driver.executeScript('return provinceList.map((p) => p.pname)')),
    });

    const tabs = ['城市', '区县', '乡镇'];
    for (let level = 0; level < 4; level += 1) {
      await pickOption(driver, place[level][1]);
      const names = place.slice(0, level + 1).map(([, name]) => name).join('-');
      if (level < 3) {
        await until(driver, `return document.querySelector('#PoPy #_citysheng .citySel').textContent === '${tabs[level]}'`,
          `tab ${tabs[level]}`);
        const state = await pickerState(driver);
        assert.equal(state.panel, `_${levels[level + 1]}`);
        assert.ok(state.options.length > 0, `options on ${tabs[level]}`);
        assert.equal(await driver.executeScript(
          "return Array.from(document.querySelectorAll('#PoPy a.AreaS')).map((a) => a.textContent).join('|')"),
        place.slice(0, level + 1).map(([, name]) => name).join('|'));
      }
      assert.equal(await driver.findElement(By.id('queryprice_search_cargoaddress')).getAttribute('value'), names);
    }
    assert.equal(await pickerState(driver), null);
    assert.deepEqual(await fieldValues(driver, hiddenIds('queryprice')),
      place.flatMap(([id, name]) => [String(id), name]));
    assert.deepEqual(await driver.executeScript('return [curProvince, curCity, curArea, curLocation].map((a) => a.textContent)'),
      place.map(([, name]) => name));
  });

  it('a tab leads back to a level; a new pick there clears the stored levels below it', async () => {
    await pickAddress(driver, 'queryprice_search_cargoaddress', place.map(([, name]) => name));
    await driver.findElement(By.id('queryprice_search_cargoaddress')).click();
    await pickOption(driver, place[0][1]);
    await until(driver, "return document.querySelector('#PoPy #_citysheng .citySel').textContent === '城市'", 'city tab');
    await driver.findElement(By.css('#PoPy #_citysheng li:nth-child(1)')).click();
    assert.equal((await pickerState(driver)).panel, '_province');
    await driver.findElement(By.css('#PoPy #_citysheng li:nth-child(2)')).click();
    const other = (await pickerState(driver)).options.find((name) => name !== place[1][1]);
    await pickOption(driver, other);
    assert.deepEqual(await fieldValues(driver, hiddenIds('queryprice')).then((v) => v.slice(2)),
      [await driver.executeScript('return String(cityList.find((c) => c.cname === arguments[0]).cid)', other), other, '', '', '', '']);
    assert.equal(await driver.findElement(By.id('queryprice_search_cargoaddress')).getAttribute('value'),
      `${place[0][1]}-${other}`);
  });

  it('a province without cities leaves the picker open on an empty city panel', async () => {
    await driver.executeScript("provinceList = provinceList.concat([{ pid: 98, pname: '无城省' }])");
    await driver.findElement(By.id('queryprice_search_cargoaddress')).click();
    await pickOption(driver, '无城省');
    await until(driver, "return document.querySelector('#PoPy #_citysheng .citySel').textContent === '城市'", 'city tab');
    assert.deepEqual(await pickerState(driver), { tab: '城市', panel: '_city', options: [] });
    assert.deepEqual(await driver.executeScript('return cityList'), []);
    assert.equal(await driver.findElement(By.id('queryprice_search_cargoaddress')).getAttribute('value'), '无城省');
    assert.deepEqual(await fieldValues(driver, ['queryprice_provinceId', 'queryprice_provinceName', 'queryprice_locationId']),
      ['98', '无城省', '']);
  });

  it('the home panel has its own fields; a click inside the box keeps it open, the close mark closes it', async () => {
    await driver.executeScript("toIframe(document.getElementById('a_content_htm'), 'home_content_ul')");
    const before = await fieldValues(driver, hiddenIds('queryprice'));
    await pickAddress(driver, 'home_search_cargoaddress', place.slice(0, 2).map(([, name]) => name));
    await driver.findElement(By.css('#PoPy #_citysheng')).click();
    assert.notEqual(await pickerState(driver), null);
    assert.deepEqual((await fieldValues(driver, hiddenIds('home'))).slice(0, 4), place.slice(0, 2).flatMap(([id, n]) => [String(id), n]));
    assert.deepEqual(await fieldValues(driver, hiddenIds('queryprice')), before);
    await driver.findElement(By.id('cColse')).click();
    assert.equal(await pickerState(driver), null);
  });

  it("the usual-address region input writes the form's unprefixed fields", async () => {
    await driver.executeScript(`
      // The account centre's own address form carries the same ids; it steps aside meanwhile.
      for (const id of ['myzjhuseaddresslist_pcdl', ...arguments[0]]) {
        const own = document.getElementById(id);
        if (own) own.id = id + '__aside';
      }
      const form = document.createElement('div');
      form.id = 'region_fixture';
      form.style.cssText = 'position:absolute;left:100px;top:300px;z-index:30';
      form.innerHTML = '<input id="myzjhuseaddresslist_pcdl" readonly>' +
        arguments[0].map((id) => '<input type="hidden" id="' + id + '">').join('');
      document.body.appendChild(form);
      const input = document.getElementById('myzjhuseaddresslist_pcdl');
      input.addEventListener('click', (event) => SelCity(input, event));`, hiddenIds('x').map((id) => id.slice(2)));
    const queryprice = await fieldValues(driver, hiddenIds('queryprice'));
    await pickAddress(driver, 'myzjhuseaddresslist_pcdl', place.map(([, name]) => name));
    assert.deepEqual(await fieldValues(driver, hiddenIds('x').map((id) => id.slice(2))),
      place.flatMap(([id, name]) => [String(id), name]));
    assert.deepEqual(await fieldValues(driver, hiddenIds('queryprice')), queryprice);
    await driver.executeScript(`
      document.getElementById('region_fixture').remove();
      for (const own of document.querySelectorAll('[id$="__aside"]')) own.id = own.id.slice(0, -'__aside'.length);`);
  });

  it('opens under its field, and above a field near the bottom edge of the page', async () => {
    const placement = async (id) => {
      await driver.findElement(By.id(id)).click();
      await until(driver, "return !!document.getElementById('PoPy') && document.getElementById('PoPy').style.top !== ''", 'placed');
      return driver.executeScript(`
        const field = document.getElementById(arguments[0]).getBoundingClientRect();
        const box = document.querySelector('#PoPy ._citys').getBoundingClientRect();
        return { fieldTop: field.top, fieldBottom: field.bottom, boxTop: box.top, boxBottom: box.bottom, boxLeft: box.left, fieldLeft: field.left };`, id);
    };
    const top = await placement('queryprice_search_cargoaddress');
    assert.equal(top.boxTop, top.fieldBottom);
    assert.equal(top.boxLeft, top.fieldLeft);

    await driver.executeScript(`
      const input = document.createElement('input');
      input.id = 'bottom_pcdl';
      input.readOnly = true;
      input.style.cssText = 'position:absolute;left:100px;top:650px;width:200px;height:24px';
      document.body.appendChild(input);
      input.addEventListener('click', (event) => SelCity(input, event));`);
    const low = await placement('bottom_pcdl');
    assert.equal(low.boxBottom, low.fieldTop);
    await pickOption(driver, place[0][1]);
    await until(driver, "return document.getElementById('bottom_pcdl').value !== ''", 'text of a field without targets');
    assert.equal(await driver.executeScript("return document.getElementById('bottom_pcdl').value"), place[0][1]);
  });
});

describe('option picker', () => {
  let rates;
  let driver;
  const wizardFields = ['containerType', 'customsTypeName', 'customsType', 'estimateGrossWeight', 'isWeightName', 'isWeight'];

  before(async () => {
    rates = await startRates();
    driver = rates.driver;
    // The wizard's fields, made visible here if the page does not show them yet.
    await driver.executeScript(`
      const box = document.createElement('div');
      box.id = 'option_fixture';
      box.style.cssText = 'position:absolute;left:300px;top:200px;z-index:30';
      document.body.appendChild(box);
      for (const id of arguments[0]) {
        let input = document.getElementById(id);
        if (!input) { input = document.createElement('input'); input.id = id; }
        box.appendChild(input);
      }
      window.__changes = [];
      for (const id of arguments[0]) $('#' + id).on('change', () => window.__changes.push(id));`, wizardFields);
  });
  after(() => stopRates(rates));
  beforeEach(() => driver.executeScript('Iput.colse(); window.__changes = [];'));

  const open = async (setter, id) => {
    await driver.executeScript(`
      const input = document.getElementById(arguments[1]);
      window[arguments[0]](input, { target: input });`, setter, id);
    await until(driver, "return !!document.getElementById('PoPy') && document.getElementById('PoPy').style.top !== ''", 'placed');
  };

  it('the departure port area starts at 深圳 / 755 and a pick writes name and id', async () => {
    await driver.executeScript("toIframe(document.getElementById('a_queryprice_htm'), 'queryprice_content_ul')");
    assert.deepEqual(await fieldValues(driver, ['queryprice_search_terminalCity_qp', 'queryprice_search_terminalCity_qp_id']), ['深圳', '755']);
    await driver.findElement(By.id('queryprice_search_terminalCity_qp')).click();
    assert.deepEqual(await pickerState(driver), { tab: '起运港区', panel: 'select_queryprice_search_terminalCity_qp', options: ['深圳', '广州'] });
    assert.equal(await driver.executeScript("return document.querySelector('#PoPy ._citys').classList.contains('wd_260')"), true);
    await pickOption(driver, '广州');
    assert.deepEqual(await fieldValues(driver, ['queryprice_search_terminalCity_qp', 'queryprice_search_terminalCity_qp_id',
      'home_search_terminalCity_qp', 'home_search_terminalCity_qp_id']), ['广州', '20', '深圳', '755']);
    assert.equal(await pickerState(driver), null);
  });

  it('a catalogue picked before it arrived shows an empty panel, afterwards its options', async () => {
    await driver.executeScript('containerTypeList = []');
    await open('setContainerTypeQp', 'containerType');
    assert.deepEqual((await pickerState(driver)).options, []);
    await driver.executeScript('getContainerTypeListJsonp()');
    await until(driver, 'return containerTypeList.length > 0', 'container types');
    await open('setContainerTypeQp', 'containerType');
    assert.deepEqual((await pickerState(driver)).options,
      (await serverJson('/assitantapi/get.containertype.list.jsonp')).map((t) => t.typeName));
  });

  const cases = [
    { setter: 'setContainerTypeQp', input: 'containerType', load: 'getContainerTypeListJsonp', list: 'containerTypeList',
      label: 'typeName', tab: '柜型', target: null, change: ['containerType'] },
    { setter: 'setCustomsTypeQp', input: 'customsTypeName', load: 'getCustomsTypeListJsonp', list: 'customsTypeList',
      label: 'ctname', id: 'ctid', tab: '报关方式', target: 'customsType', change: [] },
    { setter: 'setIsWeightNameQp', input: 'isWeightName', load: 'getIsWeightListJsonp', list: 'isWeightList',
      label: 'name', id: 'id', tab: '是否过磅', target: 'isWeight', change: [] },
    { setter: 'setEstimateGrossWeightQp', input: 'estimateGrossWeight', load: 'getEstimateGrossWeightListJsonp',
      list: 'estimateGrossWeightList', label: 'wg', tab: '预估货重', target: null, change: [] },
  ];
  for (const { setter, input, load, list, label, id, tab, target, change } of cases) {
    it(`${setter} writes the label${target ? ` and ${target}` : ' only'}; change events: ${change.join() || 'none'}`, async () => {
      await driver.executeScript(`${load}()`);
      await until(driver, `return ${list}.length > 1`, list);
      const record = await driver.executeScript(`return ${list}[1]`);
      const before = await fieldValues(driver, wizardFields);
      await open(setter, input);
      assert.equal((await pickerState(driver)).tab, tab);
      await pickOption(driver, String(record[label]));
      const expected = Object.fromEntries(wizardFields.map((field, i) => [field, before[i]]));
      expected[input] = String(record[label]);
      if (target) expected[target] = String(record[id]);
      const after = await fieldValues(driver, wizardFields);
      assert.deepEqual(Object.fromEntries(wizardFields.map((field, i) => [field, after[i]])), expected);
      assert.deepEqual(await driver.executeScript('return window.__changes'), change);
      assert.equal(await pickerState(driver), null);
    });
  }
});
